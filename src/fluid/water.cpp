/*
 * Evaluates steam-table properties of liquid water and vapour, their viscosity and thermal
 * conductivity, and the viscosity of air-vapour mixtures. The kernels work on plain numbers, and
 * those that check their range return false and leave their outputs alone. The Run forms call
 * them, add a version record and turn a false result into the failure flag, in some cases with a
 * message. Liquid density and energy are cached per thread between the capped entry and the
 * formula. The saturation temperature is found by iterating on the saturation pressure kernel.
 */
#include "fluid/water.hpp"

#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/memo.hpp"
#include "fluid/report.hpp"

namespace kx::fluid {

namespace {

constexpr double kTc = 647.3;      // K
constexpr double kPc = 2.212e7;    // Pa
constexpr double kVc = 0.00317;    // m3/kg
// Equal to kPc * kVc (2.212e7 * 0.00317 = 70120.4); it turns reduced enthalpy into J/kg. The
// saturation, liquid and vapour formulas share these reducing constants, so they must not be
// changed separately.
constexpr double kPcVc = 70120.4;  // J/kg

// Saturation line (K-function).
constexpr double K1 = -7.691234564, K2 = -2.608023696e1, K3 = -1.681706546e2, K4 = 6.423285504e1,
                 K5 = -1.189646225e2, K6 = 4.167117320, K7 = 2.097506760e1, K8 = 1.0e9, K9 = 6.0;

// Subregion 1.
constexpr double A[23] = {6.824687741e3,  -5.422063673e2, -2.096666205e4, 3.941286787e4,
                          -6.733277739e4, 9.902381028e4,  -1.093911774e5, 8.590841667e4,
                          -4.511168742e4, 1.418138926e4,  -2.017271113e3, 7.982692717,
                          -2.616571843e-2, 1.522411790e-3, 2.284279054e-2, 2.421647003e2,
                          1.269716088e-10, 2.074838328e-7, 2.174020350e-8, 1.105710498e-9,
                          1.293441934e1,  1.308119072e-5, 6.047626338e-14};
constexpr double a1 = 8.438375405e-1, a2 = 5.362162162e-4, a3 = 1.72, a4 = 7.342278489e-2,
                 a5 = 4.975858870e-2, a6 = 6.537154300e-1, a7 = 1.150e-6, a8 = 1.5108e-5,
                 a9 = 1.4188e-1, a10 = 7.002753165, a11 = 2.995284926e-4, a12 = 2.040e-1;

// Subregion 2.
constexpr double B0 = 1.683599274e1;
// Slot 0 is unused so that the index matches the loop in supst, which starts at 1.
constexpr double B0l[6] = {0.0, 2.856067796e1, -5.438923329e1, 4.330662834e-1, -6.547711697e-1,
                           8.565182058e-2};
constexpr double Bb = 7.633333333e-1;
constexpr double I1 = 4.260321148;
constexpr double L0 = 1.574373327e1, L1 = -3.417061978e1, L2 = 1.931380707e1;
struct Term {
    double B;
    int z;
};
// mu = 1..5: terms of the beta^mu sums.
constexpr Term T1[] = {{6.670375918e-2, 13}, {1.388983801, 3}};
constexpr Term T2[] = {{8.390104328e-2, 18}, {2.614670893e-2, 2}, {-3.373439453e-2, 1}};
constexpr Term T3[] = {{4.520918904e-1, 18}, {1.069036614e-1, 10}};
constexpr Term T4[] = {{-5.975336707e-1, 25}, {-8.847535804e-2, 14}};
constexpr Term T5[] = {{5.958051609e-1, 32}, {-5.159303373e-1, 28}, {2.075021122e-1, 24}};
constexpr double B9[7] = {1.936587558e2,  -1.388522425e3, 4.126607219e3, -6.508211677e3,
                          5.745984054e3,  -2.693088365e3, 5.235718623e2};

// Temperatures above 500 C give the pressure at 500 C. At 374.15 C th = 1 and t = 0, so the
// exponent vanishes and the result is exactly kPc.
double ps_formula(double T) {
    const double th = (std::min(T, 500.0) + 273.15) / kTc;
    const double t = 1.0 - th;
    const double num = t * (K1 + t * (K2 + t * (K3 + t * (K4 + t * K5))));
    return kPc * std::exp(num / (th * (1.0 + K6 * t + K7 * t * t)) - t / (K8 * t * t + K9));
}

// Builds the volume sum s and its enthalpy counterpart se in one pass. The factor 1 + z * bth
// comes from h = g - T dg/dT, because differentiating X^z with X = exp(Bb (1 - th)) brings down -z
// * Bb.
template <std::size_t N>
void sum_terms(const Term (&ts)[N], double X, double bth, double& s, double& se) {
    s = 0.0;
    se = 0.0;
    for (const Term& t : ts) {
        const double xz = std::pow(X, t.z);
        s += t.B * xz;
        se += t.B * (1.0 + t.z * bth) * xz;
    }
}

}  // namespace

// ---- kernels ------------------------------------------------------------------

bool sat(double T, double& ps) {
    // Below 1 C ps is not written, so callers must test the result before using it.
    if (T < 1.0) return false;
    ps = ps_formula(T);
    return true;
}

// Above 360 C the liquid is evaluated at 360 C and the given pressure. The cap comes before the
// cache lookup, so all such temperatures share one key for a given pressure.
bool cowat(double T, double P, double& rho, double& u) { return cowat_uncapped(std::min(T, 360.0), P, rho, u); }

bool cowat_uncapped(double T, double P, double& rho, double& u) {
    // Keyed on the exact pair T, P. Each thread has its own cache, so no locking is needed.
    // Failures are not stored and are worked out again on the next call.
    thread_local Memo<2, 2> memo;
    if (const auto* v = memo.find({T, P})) {
        rho = (*v)[0];
        u = (*v)[1];
        return true;
    }
    if (!cowat_formula(T, P, rho, u)) return false;
    memo.put({T, P}, {rho, u});
    return true;
}

// Liquid region: chi is the reduced volume and eps the reduced enthalpy, both derived from one
// free-energy function. A change to a coefficient or term must therefore be made in both, or
// density and energy stop being consistent. False is returned before rho and u are written.
bool cowat_formula(double T, double P, double& rho, double& u) {
    const double th = (T + 273.15) / kTc;
    const double be = P / kPc;
    const double th2 = th * th;
    const double th6 = th2 * th2 * th2;
    const double Y = 1.0 - a1 * th2 - a2 / th6;
    // Derivative of Y with respect to th, needed by the enthalpy; it has to follow any change to
    // Y.
    const double Yp = -2.0 * a1 * th + 6.0 * a2 / (th6 * th);
    const double arg = a3 * Y * Y - 2.0 * a4 * th + 2.0 * a5 * be;
    // Z needs a real square root, so a negative argument marks the state as outside the range of
    // the formula.
    if (arg < 0.0) return false;
    const double Z = Y + std::sqrt(arg);
    const double z517 = std::pow(Z, -5.0 / 17.0);
    const double th10 = th6 * th2 * th2;
    const double th11 = th10 * th;
    const double th18 = th11 * th6 * th;
    const double th19 = th18 * th;
    const double th20 = th19 * th;
    const double d6 = a6 - th;
    const double d6_9 = std::pow(d6, 9);
    const double d6_10 = d6_9 * d6;
    const double den11 = a8 + th11;
    const double den19 = a7 + th19;
    const double b2 = be * be, b3 = b2 * be, b4 = b3 * be;
    const double ab = a10 + be;
    const double ab3 = 1.0 / (ab * ab * ab);
    const double ab4 = ab3 / ab;

    const double chi = A[11] * a5 * z517 + A[12] + A[13] * th + A[14] * th2 + A[15] * d6_10 +
                       A[16] / den19 - (A[17] + 2.0 * A[18] * be + 3.0 * A[19] * b2) / den11 -
                       A[20] * th18 * (a9 + th2) * (-3.0 * ab4 + a11) + 3.0 * A[21] * (a12 - th) * b2 +
                       4.0 * A[22] / th20 * b3;

    // The weight nu - 2 is what h = g - T dg/dT leaves of a power th^(nu-1). Since the sum is
    // subtracted, A[1] enters with a plus sign, A[2] drops out and A[3] enters as -A[3] * th^2.
    double sum = 0.0;
    double thp = 1.0;  // th^(nu-1)
    for (int nu = 1; nu <= 10; ++nu) {
        sum += (nu - 2) * A[nu] * thp;
        thp *= th;
    }
    const double eps =
        A[0] * th - sum +
        A[11] * (Z * (17.0 * (Z / 29.0 - Y / 12.0) + 5.0 * th * Yp / 12.0) + a4 * th - (a3 - 1.0) * th * Y * Yp) *
            z517 +
        (A[12] - A[14] * th2 + A[15] * (9.0 * th + a6) * d6_9 + A[16] * (20.0 * th19 + a7) / (den19 * den19)) * be -
        (12.0 * th11 + a8) / (den11 * den11) * (A[17] * be + A[18] * b2 + A[19] * b3) +
        A[20] * th18 * (17.0 * a9 + 19.0 * th2) * (ab3 + a11 * be) + A[21] * a12 * b3 + 21.0 * A[22] / th20 * b4;

    const double v = chi * kVc;
    const double h = eps * kPcVc;
    rho = 1.0 / v;
    // The formula yields enthalpy; subtracting P * v gives the internal energy that callers
    // expect.
    u = h - P * v;
    return true;
}

// Vapour region, with the same reduced volume and enthalpy scheme as the liquid. There is no range
// check and no failure result, and P must be positive because the leading term divides by it.
void supst(double T, double P, double& rho, double& u) {
    const double th = (T + 273.15) / kTc;
    const double be = P / kPc;
    const double X = std::exp(Bb * (1.0 - th));
    const double bth = Bb * th;
    // Reduced pressure of the region boundary as a quadratic in th, followed by its slope. Both
    // enter the last group of terms.
    const double bL = L0 + L1 * th + L2 * th * th;
    const double bLp = L1 + 2.0 * L2 * th;

    double s[6], se[6];
    sum_terms(T1, X, bth, s[1], se[1]);
    sum_terms(T2, X, bth, s[2], se[2]);
    sum_terms(T3, X, bth, s[3], se[3]);
    sum_terms(T4, X, bth, s[4], se[4]);
    sum_terms(T5, X, bth, s[5], se[5]);

    // Ideal-gas part, volume proportional to T / P; what follows corrects it for real-gas
    // behaviour.
    double chi = I1 * th / be;
    double eps = B0 * th;
    double thp = 1.0;
    for (int l = 1; l <= 5; ++l) {
        eps -= B0l[l] * (l - 2) * thp;
        thp *= th;
    }
    double bp = 1.0;  // beta^(mu-1)
    // Each term beta^mu of the free energy gives mu * beta^(mu-1) in the volume but beta^mu in the
    // enthalpy, hence the extra factor be in the second line.
    for (int mu = 1; mu <= 5; ++mu) {
        chi -= mu * bp * s[mu];
        eps -= bp * be * se[mu];
        bp *= be;
    }

    // mu = 6..8: numerators, denominators D and S sums.
    struct Frac {
        double n1;
        int z1;
        double n2;
        int z2;
        double b1;
        int x1;
        double b2;
        int x2;
        int mu;
    };
    constexpr Frac F[3] = {{1.190610271e-1, 12, -9.867174132e-2, 11, 4.006073948e-1, 14, 0.0, 0, 6},
                           {1.683998803e-1, 24, -5.809438001e-2, 18, 8.636081627e-2, 19, 0.0, 0, 7},
                           {6.552390126e-3, 24, 5.710218649e-4, 14, -8.532322921e-1, 54, 3.460208861e-1, 27, 8}};
    for (const Frac& f : F) {
        const double xz1 = std::pow(X, f.z1), xz2 = std::pow(X, f.z2);
        const double xx1 = std::pow(X, f.x1), xx2 = f.x2 ? std::pow(X, f.x2) : 0.0;
        // beta^(2-mu) dominates D at low pressure and makes these terms fade: for mu = 6 and be =
        // 0.1 it is 10^4, so numE / D is about 1e-4 of numE. S holds the same X terms weighted by
        // their exponents, as the temperature derivative of D requires.
        const double D = std::pow(be, 2 - f.mu) + f.b1 * xx1 + f.b2 * xx2;
        const double S = f.x1 * f.b1 * xx1 + f.x2 * f.b2 * xx2;
        const double num = f.n1 * xz1 + f.n2 * xz2;
        chi -= (f.mu - 2) * std::pow(be, 1 - f.mu) * num / (D * D);
        const double numE = f.n1 * xz1 * (1.0 + f.z1 * bth - bth * S / D) +
                            f.n2 * xz2 * (1.0 + f.z2 * bth - bth * S / D);
        eps -= numE / D;
    }

    // The tenth power keeps this group negligible away from the boundary: at half the boundary
    // pressure r10 is 1/1024. The factor 11 below is the pressure derivative of be * r10.
    const double r10 = std::pow(be / bL, 10);
    double s9 = 0.0, s9e = 0.0, xl = 1.0;
    for (int l = 0; l <= 6; ++l) {
        s9 += B9[l] * xl;
        s9e += B9[l] * (1.0 + th * (10.0 * bLp / bL + l * Bb)) * xl;
        xl *= X;
    }
    chi += 11.0 * r10 * s9;
    eps += be * r10 * s9e;

    const double v = chi * kVc;
    const double h = eps * kPcVc;
    rho = 1.0 / v;
    u = h - P * v;
}

// The pressure correction vanishes at P = ps and changes sign at 31.85 C; in colder water, higher
// pressure lowers the viscosity. The factor 1e-7 converts micropoise to Pa s.
void visw(double T, double P, double ps, double& mu) {
    mu = 1e-7 * 241.4 * std::pow(10.0, 247.8 / (T + 133.15)) * (1.0 + 1.0467e-11 * (T - 31.85) * (P - ps));
}

void viss(double T, double P, double rho, double& mu) {
    // Low-density viscosity in micropoise, linear in T. Up to 350 C the density correction is
    // linear and lowers the viscosity until about 315 C, where 1858 - 5.9 T changes sign.
    const double w = 80.4 + 0.407 * T;
    if (T <= 350.0)
        mu = 1e-7 * (w - rho * (1858.0 - 5.9 * T) * 1e-3);
    else
        mu = 1e-7 * (w + 0.353 * rho + 6.765e-4 * rho * rho + 1.021e-7 * rho * rho * rho);
}

void vis(double T, double P, double rho, double& muw, double& mus, double ps) {
    visw(T, P, ps, muw);
    viss(T, P, rho, mus);
}

// The liquid value is a polynomial in absolute temperature over 273.15 plus linear and quadratic
// corrections in P - ps. The vapour value divides by T^4.2 with T in C, so T must be positive.
void therc(double T, double P, double rho, double& lamw, double& lams, double ps) {
    const double e = (T + 273.15) / 273.15;
    const double dp = P - ps;
    lamw = 1e-3 * (-922.47 + 2839.5 * e - 1800.7 * e * e + 525.77 * e * e * e - 73.44 * e * e * e * e +
                   1e-5 * dp * (-0.9473 + 2.5186 * e - 2.0012 * e * e + 0.51536 * e * e * e) +
                   1e-10 * dp * dp * (0.0016563 - 0.0038929 * e + 0.0029323 * e * e - 7.1693e-4 * e * e * e));
    lams = 1e-9 * rho * rho * 2.1482e14 / std::pow(T, 4.2) + 1e-6 * rho * (103.51 + 0.4198 * T - 2.771e-5 * T * T) +
           1e-3 * (17.6 + 0.0587 * T + 1.04e-4 * T * T - 4.51e-8 * T * T * T);
}

double vish2o_kernel(double T, double rho) {
    static constexpr double a[4] = {0.0181583, 0.0177624, 0.0105287, -0.0036744};
    static constexpr double b[6][5] = {{0.501938, 0.235622, -0.274637, 0.145831, -0.0270448},
                                       {0.162888, 0.789393, -0.743539, 0.263129, -0.0253093},
                                       {-0.130356, 0.673665, -0.959456, 0.347247, -0.0267758},
                                       {0.907919, 1.207552, -0.687343, 0.213486, -0.0822904},
                                       {-0.551119, 0.0670665, -0.497089, 0.100754, 0.0602253},
                                       {0.146543, -0.084337, 0.195286, -0.032932, -0.0202595}};
    const double TK = T + 273.15;
    const double th = 647.27 / TK;
    const double dr = rho / 317.763;
    const double mu0 = 1e-6 * std::sqrt(TK / 647.27) / (a[0] + th * (a[1] + th * (a[2] + th * a[3])));
    double s = 0.0, ti = 1.0;
    // Double sum in powers of th - 1 (rows) and dr - 1 (columns). At rho = 317.763 the second
    // factor is zero and just the first column counts. Because the exponent is dr * s, zero
    // density gives back the dilute value mu0.
    for (int i = 0; i < 6; ++i) {
        double rj = 1.0;
        for (int j = 0; j < 5; ++j) {
            s += b[i][j] * ti * rj;
            rj *= dr - 1.0;
        }
        ti *= th - 1.0;
    }
    return mu0 * std::exp(dr * s);
}

// tstar * eps restores the absolute temperature under the root. omega_p must be the collision
// integral already divided by tstar, since the denominator multiplies by tstar again; visco passes
// om_a / ta for that reason. The result is in poise.
double covis(double tstar, double sigma2, double omega_p, double m, double eps) {
    return 2.6693e-5 * std::sqrt(m * tstar * eps) / (sigma2 * omega_p * tstar);
}

bool visco(double T, double P, double xa, double rhov, double& mu) {
    if (T <= 0.0) return false;
    constexpr double ma = 28.96, mw = 18.016;
    constexpr double e12 = 187.6459432015518;
    const double TK = T + 273.15;
    // Converts mass fraction to mole fraction: xa = 0.5 gives 0.01727 / 0.04502, about 0.38,
    // because air molecules are heavier than water.
    const double x1 = (xa / ma) / ((1.0 - xa) / mw + xa / ma);  // air
    const double x2 = 1.0 - x1;                                 // vapour
    // Air by kinetic theory.
    const double ta = TK / 97.0;
    const double om_a = 1.188 - 0.051 * ta;
    const double mu1 = covis(ta, 13.082689, om_a / ta, ma, 97.0);
    // Air-vapour interaction.
    const double m12 = 2.0 * ma * mw / (ma + mw);
    const double t12 = TK / e12;
    const double om12 = 1.48 - 0.412 * std::log(t12);
    const double mu12 = covis(t12, 9.834496, om12 / t12, m12, e12);
    // Vapour from the water-viscosity equation, in poise.
    const double mu2 = 10.0 * vish2o_kernel(T, rhov);
    // First-order Chapman-Enskog mixing of two components.
    const double as = 1.095 * e12 / TK;
    const double f = (ma + mw) * (ma + mw) / (4.0 * ma * mw);
    const double Xm = x1 * x1 / mu1 + 2.0 * x1 * x2 / mu12 + x2 * x2 / mu2;
    const double Ym = 0.6 * as *
                      (x1 * x1 / mu1 * (ma / mw) + 2.0 * x1 * x2 / mu12 * f * mu12 * mu12 / (mu1 * mu2) +
                       x2 * x2 / mu2 * (mw / ma));
    const double Zm = 0.6 * as *
                      (x1 * x1 * (ma / mw) + 2.0 * x1 * x2 * (f * (mu12 / mu1 + mu12 / mu2) - 1.0) +
                       x2 * x2 * (mw / ma));
    // For pure vapour, Xm + Ym reduces to (1 + Zm) / mu2 and the mixture returns mu2; pure air
    // returns mu1 in the same way. The division by 10 converts poise to Pa s.
    mu = (1.0 + Zm) / (Xm + Ym) / 10.0;
    return true;
}

// Lowers the saturation pressure by the water activity, which is not allowed to fall below the
// floor: ps = 1000 with aw = 0.3 and floor = 0.5 gives 500. An activity outside (0, 1], zero
// included, leaves ps as it is.
double ps_lower(double ps, i64 mopr24, double aw, double floor) {
    if (mopr24 != 0 && aw > 0.0 && aw <= 1.0) return ps * (aw < floor ? floor : aw);
    return ps;
}

// ---- Run forms ----------------------------------------------------------------

namespace {
constexpr const char* kDate = "21 December 2026";
}

void sat(Run& r, double T, double& ps) {
    version<"SAT">(r, "1.0", kDate, "STEAM TABLE EQUATION: SATURATION PRESSURE AS FUNCTION OF TEMPERATURE");
    if (!sat(T, ps)) {
        // Control returns normally with ps unchanged, so the caller has to look at the failure
        // flag.
        set_fail(r, 2);
        listing(r, " TEMPERATURE = " + fmt::E(T, 12, 5) + "  OUT OF RANGE IN SAT ");
    }
}

void cowat(Run& r, double T, double P, double& rho, double& u) {
    version<"COWAT">(r, "1.0", kDate, "LIQUID WATER DENSITY AND INTERNAL ENERGY VERSUS TEMPERATURE AND PRESSURE");
    if (!cowat(T, P, rho, u)) {
        set_fail(r, 2);
        // Prints the capped temperature, since that is the one the kernel evaluated.
        listing(r, " TEMPERATURE = " + fmt::E(std::min(T, 360.0), 12, 5) + "  OUT OF RANGE IN COWAT");
    }
}

void supst(Run& r, double T, double P, double& rho, double& u) {
    version<"SUPST">(r, "1.0", kDate, "VAPOR DENSITY AND INTERNAL ENERGY AS FUNCTION OF TEMPERATURE AND PRESSURE");
    supst(T, P, rho, u);
}

void visw(Run& r, double T, double P, double ps, double& mu) {
    version<"VISW">(r, "1.0", kDate, "VISCOSITY OF LIQUID WATER AS FUNCTION OF TEMPERATURE AND PRESSURE");
    visw(T, P, ps, mu);
}

void viss(Run& r, double T, double P, double rho, double& mu) {
    version<"VISS">(r, "1.0", kDate, "VISCOSITY OF VAPOR AS FUNCTION OF TEMPERATURE AND PRESSURE");
    viss(T, P, rho, mu);
}

void vis(Run& r, double T, double P, double rho, double& muw, double& mus, double ps) {
    version<"VIS">(r, "1.0", kDate, "VISCOSITY OF LIQUID WATER AND VAPOR AS FUNCTION OF TEMPERATURE AND PRESSURE");
    vis(T, P, rho, muw, mus, ps);
}

void therc(Run& r, double T, double P, double rho, double& lamw, double& lams, double ps) {
    version<"THERC">(r, "1.0", kDate, "THERMAL CONDUCTIVITY OF WATER AND VAPOR AS FUNCTION OF TEMPERATURE AND PRESSURE");
    therc(T, P, rho, lamw, lams, ps);
}

void visco(Run& r, double T, double P, double xa, double rhov, double& mu) {
    version<"VISCO">(r, "1.0", kDate, "VISCOSITY OF AIR-VAPOR MIXTURES");
    // A temperature at or below 0 C sets the flag without a message, and mu keeps its old value.
    if (!visco(T, P, xa, rhov, mu)) set_fail(r, 2);
}

double covis(Run& r, double tstar, double sigma2, double omega_p, double m, double eps) {
    version<"COVIS">(r, "1.0", kDate, "COEFFICIENT FOR GAS PHASE VISCOSITY CALCULATION");
    return covis(tstar, sigma2, omega_p, m, eps);
}

// Solves ps(T) = P by Newton steps with a finite-difference slope. T is written on convergence
// alone; if a trial temperature leaves the range of sat, the failure is flagged and T keeps its
// old value.
void tsat(Run& r, double P, double T0, double& T, i64 n, const WaterActivity& act, std::string_view elem) {
    version<"TSAT">(r, "1.0", kDate, "SATURATION TEMPERATURE AS FUNCTION OF PRESSURE");
    double t = T0;
    // T0 of exactly zero asks for an estimate: P = 101325 gives 4606 / 12.494 - 273.15, about 95.5
    // C. The floor of 5 C keeps the first trial inside the range of sat.
    if (T0 == 0.0) t = std::max(5.0, 4606.0 / (24.02 - std::log(P)) - 273.15);
    // Fixed from the starting temperature and not updated: a start at 100 C gives a step of 1e-6
    // C.
    const double dt = 1e-8 * t;
    // Both pressures of a step pass through here, so the activity lowering enters the residual and
    // the slope alike.
    auto lowered = [&](double tt, double& ps) {
        if (!sat(tt, ps)) {
            set_fail(r, 2);
            listing(r, " TEMPERATURE = " + fmt::E(tt, 12, 5) + "  OUT OF RANGE IN SAT ");
            return false;
        }
        ps = ps_lower(ps, act.mopr24, act.aw, act.floor);
        return true;
    };
    for (i64 it = 1;; ++it) {
        if (it > 100000) {
            const std::string name = fmt::A(elem, 5);
            for (const std::string& line :
                 {std::string(), std::string("     !!!! Non-convergence in routine TSAT - Stop"),
                  std::string("     Grid Block: ") + name, std::string()}) {
                listing(r, line);
                screen(r, line);
            }
            stop("     !!!! Non-convergence in routine TSAT - Stop");
        }
        double ps = 0.0;
        if (!lowered(t, ps)) return;
        // The tolerance is relative to P: at 1e7 Pa the residual must be within 1e-3 Pa.
        if (std::fabs((P - ps) / P) <= 1e-10) {
            T = t;
            return;
        }
        double ps1 = 0.0;
        if (!lowered(t + dt, ps1)) return;
        // (ps1 - ps) / dt is the slope, so this adds the pressure residual divided by the slope.
        t += (P - ps) * dt / (ps1 - ps);
    }
}

}  // namespace kx::fluid
