/*
 * Computes the effective heat conductivity of rock holding brine and CO2 for the two elements of a
 * connection. On the first counted call, thcond has first_call echo the input and fill
 * per-material tables: a flag for materials that keep the caller's values, and a pore factor. Each
 * side then gets a wet and a dry conductivity, from the rock, brine and CO2 kernels under option 1
 * or from input values scaled by CO2 density under option 2. The liquid saturation finally
 * interpolates between dry and wet. The tables live in the Run, so the setup has to come before
 * any use of them.
 */
#include "fluid/thermal_cond.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/report.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {

// Mixes solid lam_s and pore fluid lam_f so that phi = 0 gives lam_s and phi = 1 gives lam_f. For
// example lam_s = 2, lam_f = 0.5, phi = 0.1 and alpha = 1 give r = 0.25, e = 0.75, f = 1 and a
// result of 1.4 / 0.775, about 1.81.
double rz89(double phi, double alpha, double rm, double lam_s, double lam_f) {
    const double r = lam_f / lam_s, e = 1.0 - r;
    // Equal conductivities: the mixture has that conductivity (the formula's limit).
    if (e == 0.0) return lam_s;
    // The factor rm comes from pore_depolarization and is ignored for alpha = 1. The second form
    // is what the first becomes at rm = 2/3, the value for spheres, so the two branches join
    // smoothly.
    const double f = alpha != 1.0 ? (e / 3.0) * (4.0 / (2.0 - rm * e) + 1.0 / (1.0 - (1.0 - rm) * e))
                                  : 3.0 * e / (2.0 + r);
    return lam_s * (r * f * phi + e * (1.0 - phi)) / (e * (1.0 - phi) + f * phi);
}

// T is in C and rho in kg/m3; both are reduced before the sums are formed. As rho goes to zero the
// terms with h = 0 remain, so the result tends to a dilute-gas value that depends on temperature
// alone.
double co2cond(double T, double rho) {
    struct Term {
        double n, g, h;
    };
    // The order of the rows matters: the first three are summed as they stand, while the other
    // seven are damped by exp(-5 d^2) and fade out at high density. A new row must go into the
    // right group and the loop bounds must follow.
    static constexpr Term t[10] = {{7.69857587, 0, 1},     {0.159885811, 0, 5},   {1.56918621, 1.5, 1},
                                   {-6.7340079, 0, 1},     {16.3890156, 1, 2},    {3.69415242, 1.5, 0},
                                   {22.3205514, 1.5, 5},   {66.142095, 1.5, 9},   {-0.171779133, 3.5, 0},
                                   {0.00433043347, 5.5, 0}};
    const double d = rho / 467.6, tau = (T + 273.15) / 304.1282;
    double s1 = 0, s2 = 0;
    for (int i = 0; i < 3; ++i) s1 += t[i].n * std::pow(tau, t[i].g) * std::pow(d, t[i].h);
    for (int i = 3; i < 10; ++i) s2 += t[i].n * std::pow(tau, t[i].g) * std::pow(d, t[i].h);
    return 0.00481384 * (s1 + std::exp(-5.0 * d * d) * s2);
}

// Returns false and leaves lam untouched when sat rejects the temperature, so the caller needs a
// value of its own in place beforehand.
bool brinecond(double T, double P, double xs, double& lam) {
    double ps = 0;
    if (!sat(T, ps)) return false;
    // The pressure correction counts from atmospheric or saturation pressure, whichever is higher,
    // and is clamped to zero below that.
    const double dp = P - std::max(101325.0, ps);
    // Zero up to 150 C, then rising; at 253 C u = 1, which doubles the pressure coefficient
    // through 1 + u * u.
    const double u = std::max(0.0, T - 150.0) / 103.0;
    lam = (0.568 + 0.001688 * T - 6e-6 * T * T) * (1.0 + 1.1e-9 * std::max(0.0, dp) * (1.0 + u * u)) / (1.0 + 0.22 * xs);
    return true;
}

// Flat pores (alpha < 1) and elongated ones (alpha > 1) need separate formulas. Both tend to 2/3
// as alpha approaches 1 but become 0/0 there, so the caller must exclude alpha = 1.
double pore_depolarization(double alpha) {
    if (alpha < 1.0) {
        const double th = std::acos(alpha);
        const double s = std::sin(th);
        return (2.0 * th - std::sin(2.0 * th)) / (2.0 * std::tan(th) * s * s);
    }
    const double th = std::acos(1.0 / alpha);
    const double s = std::sin(th), c = std::cos(th);
    return 1.0 / (s * s) - (c * c / (2.0 * s * s * s)) * std::log((1.0 + s) / (1.0 - s));
}

namespace {
constexpr const char* kDate = "21 December 2026";

// Besides printing, this sets im and rm for each material, which thcond reads later. im = 1 means
// that the caller's conductivity stays in force for that material.
void first_call(Run& r) {
    auto& e = r.drv.eosel;
    const i64 ie10 = e.ie[10];
    listing(r, "");
    listing(r, " " + std::string(120, '*'));
    listing(r, " Optional CO2 Thermal Conductivity: Invoked by linking thcondsubs");
    listing(r, "   IE(10) =" + fmt::I(ie10, 2) + ": Controls calculation of  CO2 thermal conductivity");
    listing(r, "          = 0: Do nothing, use CWET and CDRY from ROCKS block");
    listing(r, "          = 1: Calculate CON1 and CON2 from rock, brine, and CO2 thermal conductivities, using");
    listing(r, "               CWET for rock thermal conductivity, RKS ");
    listing(r, "               CDRY for pore shape factor, ALPHA");
    listing(r, "           =2: Calculate CON1 and CON2 using CWET from ROCKS block and a scaled CDRY that depends on "
               "CO2 density, using");
    listing(r, "               CDRY for gas-like CO2 ");
    listing(r, "               FE(11), FE(12),..., FE(11+NM-1) for liquid-like CO2 ");
    listing(r, "");
    auto& t = r.fl.thc;
    const auto& cwet = r.drv.solid.cwet;
    const auto& cdry = r.drv.soli.cdry;
    if (ie10 > 0) {
        for (i64 i = 1; i <= r.drv.solid.nm; ++i) {
            t.im[i] = 0;
            const std::string name = fmt::A(r.drv.soch[i], 5);
            if (ie10 == 1) {
                listing(r, " For material " + name + "  CWET (RKS) =" + fmt::F(cwet[i], 8, 3) +
                               "   CDRY (ALPHA) =" + fmt::F(cdry[i], 8, 5));
                // Option 1 uses CWET as the rock conductivity, and rz89 divides by it, so zero or
                // a negative value is rejected here.
                if (cwet[i] <= 0.0) {
                    listing(r, " ERROR: CWET=" + fmt::F(cwet[i], 8, 3) + " Must be > 0 ");
                    stop(" ERROR: CWET=" + fmt::F(cwet[i], 8, 3) + " Must be > 0 ");
                }
                if (cdry[i] == cwet[i]) {
                    listing(r, " Warning: ALPHA = RKS, check that CDRY is not input as zero or blank, or is not input "
                               "at all (nad=0)");
                    listing(r, " Code will use CWET as effective conductivity ");
                    t.im[i] = 1;
                } else if ((cdry[i] > 0.0 && cdry[i] < 1.0) || cdry[i] > 1.0) {
                    // The factor depends on the aspect ratio alone, so it is computed once per
                    // material. ALPHA = 1 needs none, and a negative ALPHA selects the geometric
                    // mean in thcond.
                    t.rm[i] = pore_depolarization(cdry[i]);
                }
            } else if (ie10 == 2) {
                // Material i takes its liquid-like dry value from FE(10+i), so material 1 reads
                // FE(11). A value that is zero or negative is replaced by CWET.
                const i64 k = 10 + i;
                if (k < static_cast<i64>(e.fe.size()) && e.fe[k] <= 0.0) e.fe[k] = cwet[i];
                listing(r, " For material " + name + "  CWET=" + fmt::F(cwet[i], 8, 3) + "   CDRY (CDRYgas) =" +
                               fmt::F(cdry[i], 8, 3) + "   FE(" + fmt::I(k, k > 99 ? 3 : 2) + ") (CDRYliq) =" +
                               fmt::F(e.fe[k], 8, 3));
                if (cdry[i] == cwet[i]) {
                    listing(r, " Warning: CDRY = CWET, check that CDRY is not input as zero or blank, or is not input "
                               "at all (nad=0)");
                    listing(r, " Code will use CWET as effective conductivity ");
                    t.im[i] = 1;
                }
            }
        }
    }
    listing(r, " " + std::string(120, '*'));
}
}  // namespace

void thcond(Run& r, const ThcondState& s1, const ThcondState& s2, i64 mat1, i64 mat2, double phi1, double phi2,
            double p1, double p2, double& con1, double& con2) {
    const i64 n = counted_call<"THCOND">(r, "THCOND   1.0      21 December 2026",
                              "THERMAL CONDUCTIVITY OF ROCK FILLED WITH BRINE AND CO2");
    // This precedes the test for option 0, so the banner is printed even when the conductivities
    // are left alone, and im is filled before it is read below.
    if (n == 1) first_call(r);
    const auto& e = r.drv.eosel;
    const i64 ie10 = e.ie[10];
    if (ie10 == 0) return;
    auto& t = r.fl.thc;
    // With both materials flagged, con1 and con2 keep their incoming values. If just one is
    // flagged the work goes on and the loop at the end skips that side.
    if (t.im[mat1] == 1 && t.im[mat2] == 1) return;
    if (ie10 != 1 && ie10 != 2) {
        listing(r, "");
        listing(r, " ERROR: IE(10)=" + fmt::I(ie10, 2) + " is not an option ");
        stop(" ERROR: IE(10)=" + fmt::I(ie10, 2) + " is not an option ");
    }
    const ThcondState* st[3] = {nullptr, &s1, &s2};
    const i64 mat[3] = {0, mat1, mat2};
    const double phi[3] = {0, phi1, phi2};
    const double pr[3] = {0, p1, p2};
    double wet[3] = {}, dry[3] = {}, w[3] = {};
    const bool dump = r.drv.svz.mop[3] >= 6;
    for (int k = 1; k <= 2; ++k) {
        const ThcondState& s = *st[k];
        w[k] = 1.0 - s.sg;
        // The limits match the density scale of option 2: 1116.94 - 0.73 = 1116.21, so the
        // interpolation fraction stays between 0 and 1.
        const double rc = std::min(std::max(s.rho_g, 0.73), 1116.94);
        if (ie10 == 1) {
            // The 1.0 is a placeholder for an absent phase. With w = 0 the final weight is zero
            // and the wet value drops out; with sg = 0 the weight is one and the dry value drops
            // out.
            double lb = 1.0;
            if (w[k] > 0.0) {
                version<"brinecond">(r, "1.0", kDate, "thermal conductivity of brine");
                if (!brinecond(s.T, pr[k], s.xs, lb)) {
                    version<"SAT">(r, "1.0", kDate, "STEAM TABLE EQUATION: SATURATION PRESSURE AS FUNCTION OF TEMPERATURE");
                    // The failure is flagged but the loop continues, with lb still at its
                    // placeholder; the flag is what marks the result as unusable.
                    set_fail(r, 2);
                    listing(r, " TEMPERATURE = " + fmt::E(s.T, 12, 5) + "  OUT OF RANGE IN SAT ");
                }
            }
            double lc = 1.0;
            if (s.sg > 0.0) {
                version<"co2cond">(r, "1.0", kDate, "thermal conductivity of CO2");
                lc = co2cond(s.T, rc);
            }
            // Solid salt takes up pore space, so the fluid fraction shrinks: phi = 0.2 with ss =
            // 0.1 leaves 0.18.
            const double phis = (1.0 - s.ss) * phi[k];
            if (dump) {
                const std::string i = std::to_string(k);
                listing(r, " T" + i + "=" + fmt::F(s.T, 8, 4) + " P" + i + "=" + fmt::E(pr[k], 10, 3) + " Xsalt" + i +
                               "=" + fmt::F(s.xs, 8, 4) + " rkb" + i + "=" + fmt::F(lb, 8, 4));
                listing(r, " T" + i + "=" + fmt::F(s.T, 10, 4) + " denstest" + i + "=" + fmt::F(rc, 10, 4) + " KCO2" + i +
                               "=" + fmt::E(lc, 12, 5));
                listing(r, std::string(k == 1 ? " Ss1=" : " SS2=") + fmt::F(s.ss, 10, 4) + " phi1s=" + fmt::F(phis, 10, 4));
            }
            if (t.im[mat[k]] == 0) {
                const double ls = r.drv.solid.cwet[mat[k]], a = r.drv.soli.cdry[mat[k]];
                if (a >= 0.0) {
                    version<"rz89">(r, "1.0", kDate, "conductivity of rock with fluid-filled spheroidal pores");
                    wet[k] = rz89(phis, a, t.rm[mat[k]], ls, lb);
                    dry[k] = rz89(phis, a, t.rm[mat[k]], ls, lc);
                } else {
                    // A negative ALPHA selects a geometric mean of rock and fluid, weighted by
                    // volume fraction, which needs no pore shape.
                    wet[k] = std::pow(ls, 1.0 - phis) * std::pow(lb, phis);
                    dry[k] = std::pow(ls, 1.0 - phis) * std::pow(lc, phis);
                }
            }
        } else {
            wet[k] = r.drv.solid.cwet[mat[k]];
            const double cd = r.drv.soli.cdry[mat[k]];
            // Linear in density from CDRY at 0.73 to the FE value at 1116.94. At 558.835 the
            // fraction is 0.5, so CDRY = 1.5 and FE = 2.5 give 2.0.
            dry[k] = cd + (e.fe[static_cast<std::size_t>(10 + mat[k])] - cd) * (rc - 0.73) / 1116.21;
        }
    }
    if (dump && ie10 == 1) {
        listing(r, " Cwet1=" + fmt::F(wet[1], 12, 5) + " Cdry1=" + fmt::F(dry[1], 12, 5) + " Cwet2=" +
                       fmt::F(wet[2], 12, 5) + " Cdry2=" + fmt::F(dry[2], 12, 5));
    }
    if (dump && ie10 == 2) {
        listing(r, " dens1=" + fmt::F(s1.rho_g, 12, 5) + " Cwet1=" + fmt::F(wet[1], 12, 5) + " Cdry1=" +
                       fmt::F(dry[1], 12, 5) + " dens2=" + fmt::F(s2.rho_g, 12, 5) + " Cwet2=" + fmt::F(wet[2], 12, 5) +
                       " Cdry2=" + fmt::F(dry[2], 12, 5));
    }
    double* con[3] = {nullptr, &con1, &con2};
    for (int k = 1; k <= 2; ++k) {
        if (t.im[mat[k]] != 0) continue;
        // MOP(10) nonzero selects linear weighting, otherwise the square root: w = 0.25 gives 0.25
        // or 0.5. The clamp keeps a slightly negative w from rounding out of the root.
        const double f = r.drv.svz.mop[10] != 0 ? w[k] : std::sqrt(std::max(0.0, w[k]));
        *con[k] = dry[k] + (wet[k] - dry[k]) * f;
    }
    if (dump) {
        listing(r, " S1=" + fmt::F(w[1], 12, 5) + " CON1=" + fmt::F(con1, 12, 5) + " S2=" + fmt::F(w[2], 12, 5) +
                       " CON2=" + fmt::F(con2, 12, 5));
    }
}

}  // namespace kx::fluid
