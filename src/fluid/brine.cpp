/*
 * Evaluates density, enthalpy, viscosity, vapour pressure and related properties of salt water,
 * solid salt and dissolved CO2. The plain functions work from their arguments and per-thread memos
 * and signal failure by returning false. The overloads taking a Run read the options from
 * r.drv.eosel, call the plain form of the same name, and turn failures into set_fail and listing
 * messages. Density and enthalpy pass from cobri through cobri_formula to salt_terms, with a memo
 * at two levels so that a change of pressure alone repeats little work. The Run form of cobri
 * leaves the water density in viswat(r), which visb reads, so cobri has to run first for the same
 * state.
 */
#include "fluid/brine.hpp"

#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/run.hpp"
#include "fluid/memo.hpp"
#include "fluid/report.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {

namespace {
constexpr double kMNaCl = 58.448;
constexpr double kMw = 18.015268;

// Moles of salt per kg of water from the salt mass fraction: xs = 0.1 gives 100 / (58.448 * 0.9) =
// 1.90. xs must stay below 1, where the divisor vanishes.
double molality(double xs) { return 1000.0 * xs / (kMNaCl * (1.0 - xs)); }

// Salt's share of the enthalpy in J/kg, cubic in T and in the salt percentage w. It is zero
// without salt; T = 0 and xs = 0.1 give w = 10 and 10000 * (0.2985 - 0.7257 + 0.1071) = -3201.
double dh_salt(double T, double xs) {
    static constexpr double a[3][4] = {{0.2985, -0.07819, 3.479e-4, -1.203e-6},
                                       {-0.07257, 2.169e-3, -1.809e-5, 5.91e-8},
                                       {1.071e-3, -3.343e-5, 3.45e-7, -1.131e-9}};
    double A[3];
    for (int k = 0; k < 3; ++k) A[k] = a[k][0] + T * (a[k][1] + T * (a[k][2] + T * a[k][3]));
    const double w = 100.0 * xs;
    return 1000.0 * w * (A[0] + w * (A[1] + w * A[2]));
}
}  // namespace

// Newton iteration for the temperature at which the cubic matches the salt percentage. tc is
// written only on convergence, so a false return leaves the caller's value in place.
bool tcrit(double xs, double& tc) {
    double t = 374.1;
    for (int it = 0; it < 30; ++it) {
        const double f = 0.43077335 * t - 6.2561155e-4 * t * t + 3.6441625e-7 * t * t * t - 92.68248181476149 - 100.0 * xs;
        const double fp = 0.43077335 - 0.0012512231 * t + 1.09324875e-6 * t * t;
        const double dt = -f / fp;
        t += dt;
        // The step is applied before it is tested. Without salt the first correction is about
        // 0.05, so the loop ends on its first pass.
        if (std::fabs(dt) <= 0.1) {
            tc = std::max(374.15, t);
            return true;
        }
    }
    return false;
}

// Water enthalpy at the larger of P and ps, which keeps the water liquid, plus the salt's share.
// dh is set even when cowat fails; h is not.
bool brinen(double T, double P, double ps, double xs, double& dh, double& h) {
    dh = dh_salt(T, xs);
    const double p = std::max(P, ps);
    double rw = 0, uw = 0;
    if (!cowat(T, p, rw, uw)) return false;
    h = p / rw + uw + dh;
    return true;
}

bool cobri(double T, double P, double psb, double psw, double xs, i64 ie14, i64 ie15, CobriOut& out) {
    // the states of one element repeat the arguments (all but the pressure and
    // the salt-fraction states): the last results are kept per thread
    thread_local Memo<7, 7> memo;
    // Everything cobri_formula depends on must be in the key, options included, or a result for
    // another setting would be returned.
    const Memo<7, 7>::Key key{T, P, psb, psw, xs, static_cast<double>(ie14), static_cast<double>(ie15)};
    if (const auto* v = memo.find(key)) {
        const auto& x = *v;
        out.rho = x[0];
        out.h = x[1];
        out.viswat = x[2];
        out.tcrit_failed = x[3] != 0.0;
        out.above_critical = x[4] != 0.0;
        out.cowat_failed = x[5] != 0.0;
        return x[6] != 0.0;
    }
    // cobri_formula sets only the flags that apply and may return early, so old contents of out
    // must be cleared before they could reach the memo.
    out = CobriOut{};
    const bool ok = cobri_formula(T, P, psb, psw, xs, ie14, ie15, out);
    // Failed results are stored too, with their flags, so a repeated bad state reports the same
    // failure. The slot order must match the reads above.
    memo.put(key, {out.rho, out.h, out.viswat, out.tcrit_failed ? 1.0 : 0.0, out.above_critical ? 1.0 : 0.0,
                   out.cowat_failed ? 1.0 : 0.0, ok ? 1.0 : 0.0});
    return ok;
}

namespace {
// The terms of the brine density and enthalpy that do not depend on the
// pressure (those of the water at its saturation pressure, the critical
// temperature, the compressibility), for the salt-increment form of the
// enthalpy the salt's share.
struct SaltTerms {
    // The flags tell how far the evaluation got: without water_ok nothing else is filled, and
    // without below_critical only hs and rsat are. Of hb and dh just one is filled, chosen by
    // ie15.
    bool water_ok = false, tcrit_failed = false, below_critical = false;
    double hs = 0, rsat = 0, beta = 0, hb = 0, dh = 0;
};

SaltTerms salt_terms_formula(double T, double psw, double xs, i64 ie15) {
    SaltTerms t;
    // The floor keeps the molality finite when xs reaches 1.
    const double m = 1000.0 * xs / (kMNaCl * std::max(1.0 - xs, 1e-10));
    double rs = 0, us = 0;
    if (!cowat(T, psw, rs, us)) return t;
    t.water_ok = true;
    const double vs = 1000.0 / rs;
    const double hs = psw / rs + us;
    t.hs = hs;
    const double kap = 3.1975 / (3.1975 - vs);
    // If tcrit fails, tc stays 0 and base below becomes -T/273.15, so for T >= 0 the function
    // returns with below_critical false.
    double tc = 0.0;
    t.tcrit_failed = !tcrit(xs, tc);
    const double x = m / (1000.0 / kMw + m);
    const double phiv = -167.219 + 448.55 * vs - 261.07 * vs * vs + (13.97 * vs - 13.644) * kap * kap * std::sqrt(m);
    // Mass over volume of the solution holding 1000 g of water: m moles of salt add 58.448 m grams
    // and m * phiv cm3. With m = 0 this reduces to 1000 / vs, the water density rs.
    t.rsat = 1000.0 * (1000.0 + kMNaCl * m) / (1000.0 * vs + m * phiv);
    // The compressibility term needs T below the solution's critical temperature.
    const double base = 1.0 - (T + 273.15) / (tc + 273.15);
    // A negative base has no real power of 1.25. Written as a negated comparison, the test also
    // stops a NaN.
    if (!(base > 0.0)) return t;
    t.below_critical = true;
    t.beta = -1.14e-6 / (std::pow(base, 1.25) + 0.005 - 5.6 * std::pow(x, 1.5));
    const double xw = 1000.0 / (1000.0 + kMNaCl * m);
    const double xsl = 1.0 - xw;
    if (ie15 == 1) {
        const double c0 = -9633.6 + 166.58 * T - 0.90963 * T * T + 1.7965e-3 * T * T * T;
        const double c1 = -4080.0 + 68.577 * T - 0.36524 * T * T + 7.1924e-4 * T * T * T;
        const double c2 = 286.49 - 4.6856 * T + 0.0249667 * T * T - 4.9e-5 * T * T * T;
        // Mass-weighted water and salt enthalpies plus a mixing term in m. The factor 4.184 turns
        // calories into joules, and 1000 turns per gram into per kilogram.
        t.hb = xw * hs + 1000.0 * (xsl * ((0.16792 - 8.3624e-4 * T) * T * T - 25.9293 * T) * 4.184 / kMNaCl +
                                   (4.184 / (1000.0 + kMNaCl * m)) * m * (c0 + c1 * m + c2 * m * m));
    } else if (ie15 == 2) {
        // The fit is evaluated at no less than 5 % salt. Below that, hb is interpolated linearly
        // from the water value: xsl = 0.02 gives hs + 0.4 * (fit at 0.05 - hs), which joins both
        // ends without a jump.
        const double s = std::max(0.05, xsl);
        const double e = 1.225 - 0.4617 * s - 1.002 * s * s + 5.58 * std::pow(s, 3) - 5.371 * std::pow(s, 4) -
                         4.615 * std::pow(s, 5);
        const double g = 0.2447 + 0.5337 * s + 1.379 * s * s - 6.679 * std::pow(s, 3) + 9.47 * std::pow(s, 4);
        double hb = 2326.0 * std::pow(1.8 * T + 32.0, e) * g;
        if (xsl <= 0.05) hb = hs + xsl * (hb - hs) / 0.05;
        t.hb = hb;
    } else {
        // Only the salt's share is kept here, because the water's share depends on P and is added
        // in cobri_formula.
        t.dh = dh_salt(T, xs);
    }
    return t;
}

// The same, kept per thread by the exact arguments: the pressure state of an
// element repeats the temperature, the water's saturation pressure and the
// salt fraction of its other states.
SaltTerms salt_terms(double T, double psw, double xs, i64 ie15) {
    thread_local Memo<4, 8> memo;
    // P is left out of the key on purpose: when only P changes, cobri misses its own memo but
    // still finds these terms here.
    const Memo<4, 8>::Key key{T, psw, xs, static_cast<double>(ie15)};
    if (const auto* v = memo.find(key)) {
        const auto& x = *v;
        SaltTerms t;
        t.water_ok = x[0] != 0.0;
        t.tcrit_failed = x[1] != 0.0;
        t.below_critical = x[2] != 0.0;
        t.hs = x[3];
        t.rsat = x[4];
        t.beta = x[5];
        t.hb = x[6];
        t.dh = x[7];
        return t;
    }
    const SaltTerms t = salt_terms_formula(T, psw, xs, ie15);
    memo.put(key, {t.water_ok ? 1.0 : 0.0, t.tcrit_failed ? 1.0 : 0.0, t.below_critical ? 1.0 : 0.0, t.hs, t.rsat,
                   t.beta, t.hb, t.dh});
    return t;
}
}  // namespace

bool cobri_formula(double T, double P, double psb, double psw, double xs, i64 ie14, i64 ie15, CobriOut& out) {
    // With ie14 at 1 or more the salt is ignored and pure water is returned, its density also
    // serving as viswat.
    if (ie14 >= 1) {
        const double p = std::max(P, psw);
        double rw = 0, uw = 0;
        if (!cowat(T, p, rw, uw)) {
            out.cowat_failed = true;
            return false;
        }
        out.rho = rw;
        out.h = p / rw + uw;
        out.viswat = rw;
        return true;
    }
    const SaltTerms t = salt_terms(T, psw, xs, ie15);
    if (!t.water_ok) {
        out.cowat_failed = true;
        return false;
    }
    const double hs = t.hs;
    // The enthalpy slope is taken between psw and a second pressure at least 1000 Pa higher.
    // Without the minimum, P = psw would divide by zero below.
    const double dp = std::max(1000.0, P - psw);
    const double p2 = psw + dp;
    double r2 = 0, u2 = 0;
    if (!cowat(T, p2, r2, u2)) {
        out.cowat_failed = true;
        return false;
    }
    // Set before the critical-temperature check, so the caller gets the water density even when
    // that check fails.
    out.viswat = r2;
    const double h2 = u2 + p2 / r2;
    out.tcrit_failed = t.tcrit_failed;
    if (!t.below_critical) {
        out.above_critical = true;
        return false;
    }
    // 1.450377e-4 converts Pa to psi, the pressure unit of beta. At P = psb the density is rsat;
    // 10 MPa above it, beta = -3e-6 gives a divisor of 0.99565, about 0.44 % denser.
    out.rho = t.rsat / (1.0 + t.beta * 1.450377e-4 * (P - psb));
    if (ie15 == 1 || ie15 == 2) {
        // Scales hb by the relative change of water enthalpy per Pa, counted from the brine's own
        // vapour pressure psb, where the factor is 1.
        out.h = t.hb * (1.0 + ((h2 - hs) / hs) / dp * (P - psb));
    } else {
        // brinen with the salt's share of this salt fraction
        const double p = std::max(P, psw);
        double rw = 0, uw = 0;
        if (!cowat(T, p, rw, uw)) {
            out.cowat_failed = true;
            return false;
        }
        out.h = p / rw + uw + t.dh;
    }
    return true;
}

void visb(double T, double xs, i64 ie14, double viswat, double& mu) {
    // the salt state of an element repeats the temperature and water density
    // of its first state: the water viscosity is kept per thread by them
    thread_local Memo<2, 1> memo;
    double muw = 0.0;
    if (const auto* v = memo.find({T, viswat})) {
        muw = (*v)[0];
    } else {
        muw = vish2o_kernel(T, viswat);
        memo.put({T, viswat}, {muw});
    }
    if (ie14 > 0) {
        mu = muw;
        return;
    }
    const double m = molality(xs);
    // The factor on the water viscosity is 1 without salt. For m = 1 and T = 100 it is 1 + 0.0941
    // + 0.0629 * 0.5034 = 1.126.
    mu = muw * (1.0 + 0.0816 * m + 0.0122 * m * m + 1.28e-4 * m * m * m + 6.29e-4 * T * (1.0 - std::exp(-0.7 * m)));
}

bool satb(double T, double xs, i64 ie14, double& psb, double& t_bad, bool& kelvin) {
    thread_local Memo<3, 1> memo;
    const Memo<3, 1>::Key key{T, xs, static_cast<double>(ie14)};
    if (const auto* v = memo.find(key)) {
        psb = (*v)[0];
        return true;
    }
    // Failures are not stored: the memo holds only psb, and a failing call must run the formula
    // again to fill t_bad and kelvin.
    if (!satb_formula(T, xs, ie14, psb, t_bad, kelvin)) return false;
    memo.put(key, {psb});
    return true;
}

// Finds the temperature te at which pure water has the brine's vapour pressure, then asks sat for
// that pressure. kelvin tells whether t_bad is in K or deg C.
bool satb_formula(double T, double xs, i64 ie14, double& psb, double& t_bad, bool& kelvin) {
    double te = T;
    if (ie14 == 0) {
        const double tk = T + 273.15;
        if (tk <= 0.0) {
            t_bad = tk;
            kelvin = true;
            return false;
        }
        const double m = molality(xs);
        const double d = 1.0 + 5.93582e-6 * m - 5.19386e-5 * m * m + 1.23156e-5 * m * m * m +
                         tk * (1.1542e-6 * m + 1.41254e-7 * m * m - 1.92476e-8 * m * m * m -
                               1.70717e-9 * std::pow(m, 4) + 1.0539e-10 * std::pow(m, 5));
        // With no salt d is 1 and te equals T; d above 1 lowers te for tk above 1 K, and so the
        // vapour pressure.
        te = std::exp(std::log(tk) / d) - 273.15;
    }
    // The 1 to 500 range applies to te, not to the T passed in.
    if (te < 1.0 || te > 500.0) {
        t_bad = te;
        kelvin = false;
        return false;
    }
    return sat(te, psb);
}

// The polynomial gives percent, hence the division: T = 100 gives 27.998 / 100 = 0.28.
void halite(double T, double& xeq) { xeq = (26.218 + 0.0072 * T + 1.06e-4 * T * T) / 100.0; }
double dhal(double T, double P) { return 2165.0 * std::exp(-1.2e-4 * T + 4e-11 * P); }
double hhal(double T) { return (-0.120453 + 12.0453 * T + 0.00195 * T * T) * 4184.0 / kMNaCl; }

// v is in cm3/mol, so 44 g/mol over v times 1000 is kg/m3: 1173 at T = 0.
void movo(double T, double& v, double& rho_co2) {
    v = 37.51 - 0.09585 * T + 8.74e-4 * T * T - 5.044e-7 * T * T * T;
    rho_co2 = 44.0 / v * 1000.0;
}

void solut(double T, double& hsol, double xs, i64 ie14) {
    if (ie14 > 0) xs = 0.0;
    // the temperature polynomials, kept per thread by temperature: the salt
    // fraction changes from state to state, the temperature of an isothermal
    // element does not
    thread_local Memo<1, 2> memo;
    double k = 0.0, kp = 0.0;
    if (const auto* v = memo.find({T})) {
        k = (*v)[0];
        kp = (*v)[1];
    } else {
        k = 783.666 + 19.6025 * T + 0.820574 * T * T - 7.40674e-3 * std::pow(T, 3) + 2.1838e-5 * std::pow(T, 4) -
            2.20999e-8 * std::pow(T, 5);
        // kp is the derivative of k with respect to T, term by term; a changed coefficient in one
        // must be changed in the other.
        kp = 19.6025 + 1.641148 * T - 0.02222022 * T * T + 8.7352e-5 * std::pow(T, 3) - 1.104995e-7 * std::pow(T, 4);
        memo.put({T}, {k, kp});
    }
    const double m = molality(xs);
    const double tk = T + 273.15;
    // Van't Hoff form: -R T^2 times the temperature derivative of ln K, divided by the molar mass
    // to give J/kg. The salt part vanishes at m = 0, leaving kp / k; T = 0 then gives about -353
    // kJ/kg.
    hsol = -8314.56 * tk * tk *
           (std::log(10.0) * m * (-7.17823e-4 + 9.87708e-6 * T - 3.11478e-8 * T * T + 4.32932e-11 * T * T * T) + kp / k) /
           44.0098;
}

// Factor on permeability for the pore fraction phi_f left open, by the law ie11 selects. Laws 2
// and 3 need fe1 below 1 and a nonzero fe2.
double akrel(double phi_f, i64 ie11, double fe1, double fe2) {
    if (ie11 <= 0) return 1.0;
    if (ie11 == 4 || ie11 == 5) return 0.0;
    if (ie11 == 2 || ie11 == 3) {
        const double pr = fe1, g = fe2;
        // Open fraction rescaled above the threshold pr, and zero at or below it, where only the
        // 1e-10 floor remains. With pr = g = 0.8 and phi_f = 0.9, th = 0.5 and om = 6, giving
        // 0.127 for ie11 = 2 and 0.269 for 3.
        const double th = std::max(0.0, (phi_f - pr) / (1.0 - pr));
        const double om = 1.0 + pr / (g * (1.0 - pr));
        const double h = th / (th - 1.0 + om);
        const double n = ie11 == 2 ? 3.0 : 2.0;
        return std::pow(th, n) * (1.0 - g + g / std::pow(om, n)) / (1.0 - g + g * std::pow(h, n)) + 1e-10;
    }
    return std::pow(phi_f, fe1) + 1e-10;  // 1 and any value above 5
}

// ---- Run forms ----------------------------------------------------------------

namespace {
constexpr const char* kDate = "21 December 2026";

void cowat_failed(Run& r, double T) {
    set_fail(r, 2);
    // The printed temperature is capped at 360, so a hotter state is listed as 360.
    listing(r, " TEMPERATURE = " + fmt::E(std::min(T, 360.0), 12, 5) + "  OUT OF RANGE IN COWAT");
}
}  // namespace

void tcrit(Run& r, double xs, double& tc) {
    version<"TCRIT">(r, "1.0", kDate, "CRITICAL TEMPERATURE OF NACL SOLUTIONS");
    if (!tcrit(xs, tc)) set_fail(r, 2);
}

void brinen(Run& r, double T, double P, double ps, double xs, double& dh, double& h) {
    version<"BRINEN">(r, "1.0", kDate, "SPECIFIC ENTHALPY OF BRINE");
    version<"COWAT">(r, "1.0", kDate, "LIQUID WATER DENSITY AND INTERNAL ENERGY VERSUS TEMPERATURE AND PRESSURE");
    if (!brinen(T, P, ps, xs, dh, h)) cowat_failed(r, T);
}

void vish2o(Run& r, double T, double rho, double& mu) {
    version<"VISH2O">(r, "1.0", kDate, "VISCOSITY OF WATER, 1977 ASME STEAM TABLES");
    // A negative rho asks for the water density kept in viswat(r).
    mu = vish2o_kernel(T, rho < 0.0 ? viswat(r) : rho);
}

void cobri(Run& r, double T, double P, double psb, double psw, double xs, double& rho, double& h) {
    static const std::string second =
        std::string(47, ' ') + "choose brine enthalpy correlation by IE(15); default: salt-increment correlation";
    version<"COBRI">(r, "1.0", kDate, "DENSITY AND SPECIFIC ENTHALPY OF BRINE", second);
    version<"COWAT">(r, "1.0", kDate, "LIQUID WATER DENSITY AND INTERNAL ENERGY VERSUS TEMPERATURE AND PRESSURE");
    const i64 ie14 = r.drv.eosel.ie[14], ie15 = r.drv.eosel.ie[15];
    // These conditions mirror the branches of cobri_formula, and must follow them, so that a
    // routine is announced even when the result comes from a memo.
    if (ie14 < 1) version<"TCRIT">(r, "1.0", kDate, "CRITICAL TEMPERATURE OF NACL SOLUTIONS");
    if (ie14 < 1 && ie15 != 1 && ie15 != 2) version<"BRINEN">(r, "1.0", kDate, "SPECIFIC ENTHALPY OF BRINE");
    CobriOut o;
    const bool ok = cobri(T, P, psb, psw, xs, ie14, ie15, o);
    // A failure before any density was found leaves the earlier viswat(r) in place.
    if (o.viswat != 0.0 || ok) viswat(r) = o.viswat;
    // This failure does not return by itself; the two checks below do, and then rho and h keep the
    // caller's values.
    if (o.tcrit_failed) set_fail(r, 2);
    if (o.cowat_failed) {
        cowat_failed(r, T);
        return;
    }
    if (o.above_critical) {
        set_fail(r, 2);
        listing(r, " TEMPERATURE = " + fmt::E(T, 12, 5) + "  SALT FRACTION = " + fmt::E(xs, 12, 5) +
                       "  ABOVE CRITICAL TEMPERATURE IN COBRI");
        return;
    }
    rho = o.rho;
    h = o.h;
}

void visb(Run& r, double T, double P, double psb, double psw, double xs, double& mu) {
    version<"VISB">(r, "1.0", kDate, "VISCOSITY OF BRINE");
    version<"VISH2O">(r, "1.0", kDate, "VISCOSITY OF WATER, 1977 ASME STEAM TABLES");
    visb(T, xs, r.drv.eosel.ie[14], viswat(r), mu);
}

void satb(Run& r, double T, double xs, double& psb) {
    version<"SATB">(r, "1.0", kDate, "VAPOR PRESSURE OF BRINE");
    double tbad = 0;
    bool kelvin = false;
    // Works on a copy, so psb changes only on success.
    double ps = psb;
    if (!satb(T, xs, r.drv.eosel.ie[14], ps, tbad, kelvin)) {
        set_fail(r, 2);
        listing(r, "  TEMPERATURE =" + fmt::E(tbad, 12, 5) + "  SALT FRACTION = " + fmt::E(xs, 12, 5) +
                       "  OUT OF RANGE IN SATB ");
        return;
    }
    psb = ps;
}

void halite(Run& r, double T, double& xeq) {
    version<"HALITE">(r, "1.0", kDate, "HALITE SOLUBILITY AS SALT MASS FRACTION");
    halite(T, xeq);
}

double dhal(Run& r, double T, double P) {
    version<"DHAL">(r, "1.0", kDate, "DENSITY OF HALITE");
    return dhal(T, P);
}

double hhal(Run& r, double T) {
    version<"HHAL">(r, "1.0", kDate, "SPECIFIC ENTHALPY OF HALITE");
    return hhal(T);
}

void movo(Run& r, double T, double& v, double& rho_co2) {
    version<"MOVO">(r, "1.0", kDate, "MOLAR VOLUME OF DISSOLVED CO2");
    movo(T, v, rho_co2);
}

void solut(Run& r, double T, double& hsol, double xs) {
    version<"SOLUT">(r, "1.0", kDate, "SPECIFIC ENTHALPY OF CO2 DISSOLUTION IN BRINE");
    solut(T, hsol, xs, r.drv.eosel.ie[14]);
}

double akrel(Run& r, double phi_f) {
    version<"AKREL">(r, "1.0", kDate, "PERMEABILITY REDUCTION BY SOLID SALT");
    const auto& e = r.drv.eosel;
    return akrel(phi_f, e.ie[11], e.fe[1], e.fe[2]);
}

}  // namespace kx::fluid
