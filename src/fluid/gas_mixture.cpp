/*
 * Computes density, viscosity and enthalpy of the CO2-rich gas phase, with water given as a mass
 * fraction. gasmixprop selects the method by ie[16]: 2 takes the Redlich-Kwong equation, 1 ignores
 * the water and uses pure CO2, and other values add partial contributions of water and CO2. Both
 * mixture methods convert to mole fractions, divide the water into vapour and liquid at the
 * saturation pressure, and blend viscosities in two steps, first vapour with liquid and then water
 * with CO2.
 */
#include <atomic>
#include "fluid/gas_mixture.hpp"

#include <algorithm>
#include <cmath>

#include "common/run.hpp"
#include "fluid/co2_rk.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/report.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {

namespace {
constexpr const char* kDate = "21 December 2026";
}

double visgas_kernel(double T, double P) {
    static constexpr double pv[6] = {0, 0.0, 100.0, 150.0, 200.0, 300.0};
    static constexpr double a[5][6] = {{0, 1357.8, 3918.9, 9660.7, 13156.6, 14796.8},
                                       {0, 4.9227, -35.984, -135.479, -179.352, -160.731},
                                       {0, -0.0029661, 0.25825, 0.90087, 1.12474, 0.850257},
                                       {0, 2.8529e-6, -7.1178e-4, -2.4727e-3, -2.98864e-3, -1.99076e-3},
                                       {0, -2.1829e-9, 6.9578e-7, 2.4156e-6, 2.85911e-6, 1.73423e-6}};
    const double p = P / 1e5;
    // Starting from the last interval means pressures above 300 bar extrapolate from the 200 and
    // 300 bar columns: 350 bar gives w = 1.5. Inside the table, 125 bar gives i = 3 and w = 0.5.
    int i = 5;
    for (int k = 2; k <= 5; ++k)
        if (p <= pv[k]) {
            i = k;
            break;
        }
    const double w = (p - pv[i - 1]) / (pv[i] - pv[i - 1]);
    double c[5];
    // Interpolating the coefficients linearly equals interpolating the two quartics in T, because
    // the polynomial is linear in its coefficients.
    for (int k = 0; k < 5; ++k) c[k] = a[k][i - 1] + w * (a[k][i] - a[k][i - 1]);
    return 1e-8 * (c[0] + T * (c[1] + T * (c[2] + T * (c[3] + T * c[4]))));
}

void gasmixvisc(double x1, double x2, double m1, double m2, double mu1, double mu2, double& mu) {
    // Avoids dividing by a viscosity that is zero or negative; the second component's value is
    // then returned as it stands.
    if (mu1 <= 0.0 || mu2 <= 0.0) {
        mu = mu2;
        return;
    }
    const double s1 = x1 * std::sqrt(m1), s2 = x2 * std::sqrt(m2);
    // The weights are mole fractions times the root of the molar mass. For equal masses e = 1 and
    // z1 = x1, and the rule reduces to 1/sqrt(mu) = z1/sqrt(mu1) + z2/sqrt(mu2), which is how
    // vapour and liquid water are blended.
    const double z1 = s1 / (s1 + s2), z2 = 1.0 - z1;
    const double e = std::pow(2.0 * std::sqrt(m1 * m2) / (m1 + m2), 0.375);
    mu = 1.0 / (z1 * z1 / mu1 + z2 * z2 / mu2 + 2.0 * z1 * z2 * e / std::sqrt(mu1 * mu2));
}

void visgas(Run& r, double T, double P, double& mu) {
    version<"VISGAS">(r, "1.0", kDate, "VISCOSITY OF CO2 AS FUNCTION OF TEMPERATURE AND PRESSURE");
    mu = visgas_kernel(T, P);
}

void gasmixvisc(Run& r, double x1, double x2, double m1, double m2, double mu1, double mu2, double& mu) {
    version<"GASMIXVISC">(r, "1.0", kDate, "VISCOSITY OF A TWO-COMPONENT GAS MIXTURE");
    gasmixvisc(x1, x2, m1, m2, mu1, mu2, mu);
}

// ---- mixture properties -----------------------------------------------------------

void denenth(double T, double Pbar, double y, double M, double& rho, double& h, std::ostream* screen) {
    rk::RkState s;
    s.screen = screen;
    rk::set_pt(s, T, Pbar);
    rk::eos_ftpar(s, s.TK);
    double V = 0;
    if (T >= rk::TU) {
        rk::rmix(s, y);
        rk::rk(s, s.am, s.bm, V, y);
        s.v_mix = V;
    } else {
        rk::rmix(s, y);  // stops between the switch temperatures
        // On the low-temperature branch the volume is solved with a water fraction of 0; y still
        // enters through M and the enthalpy sum.
        rk::rk(s, s.a_low, s.b_low, V, 0.0);
        s.v_low = V;
    }
    // With M in g/mol and V in cm3/mol the factor 1000 gives kg/m3: 44 and 88 give 500. The lower
    // bound on V prevents a division by zero.
    rho = 1000.0 * M / std::max(V, 1e-10);
    double hdep = 0.0;
    // If the departure cannot be computed, the enthalpy falls back to the mole-weighted component
    // terms alone.
    if (!rk::enthalp(s, hdep)) hdep = 0.0;
    double hh = 0, hc = 0;
    rk::enth_ft(hh, hc, s.TK);
    h = 1000.0 * (y * hh + (1.0 - y) * hc + hdep) / M;
}

namespace {

double mole_fraction(const Run& r, double X) {
    const double mw = r.fl.gaslaw[2], mc = r.fl.gaslaw[3];
    // With molar masses near 18 and 44, a water mass fraction of 0.1 becomes a mole fraction of
    // about 0.21.
    const double y = (X / mw) / ((1.0 - X) / mc + X / mw);
    return std::min(std::max(y, 0.0), 1.0);
}

// What both mixture methods need first: the water partial pressure, the water
// saturation pressure, pure CO2 from the table and the vapour fraction r.
struct Split {
    double pw = 0, psat = 0, rc = 0, muc = 0, hc = 0, ratio = 0;
};

Split split(Run& r, double P, double T, double y, i64 n) {
    Split s;
    s.pw = y * P;
    sat(r, T, s.psat);
    ncg(r, T, P, s.rc, s.muc, s.hc, n);
    // Fraction of the water present as vapour: psat = 0.5 bar and pw = 2 bar give 0.25, the rest
    // counting as liquid. y must be positive, which the callers ensure by returning early when X
    // <= 0.
    s.ratio = std::min(1.0, s.psat / s.pw);
    return s;
}

}  // namespace

void gasmixprop(Run& r, double P, double T, double X, double& rho, double& mu, double& h, i64 n) {
    const i64 ie16 = r.drv.eosel.ie[16];
    if (ie16 == 2) gasmixprop_rk(r, P, T, X, rho, mu, h, n);
    else if (ie16 == 1) ncg(r, T, P, rho, mu, h, n);
    else gasmixprop_psat(r, P, T, X, rho, mu, h, n);
}

void gasmixprop_rk(Run& r, double P, double T, double X, double& rho, double& mu, double& h, i64 n) {
    version<"GASMIXPROP_RK">(r, "1.0", kDate, "DENSITY, VISCOSITY AND ENTHALPY OF H2O-CO2 GAS BY REDLICH-KWONG");
    const double mw = r.fl.gaslaw[2], mc = r.fl.gaslaw[3];
    const double y = mole_fraction(r, X);
    const double M = mw * y + mc * (1.0 - y);
    const double pbar = P / 1e5;
    using rk::TL;
    using rk::TU;
    if (T <= TL || T >= TU) {
        denenth(T, pbar, y, M, rho, h, r.screen);
    } else {
        double rl, hl, rl2, hl2, ru, hu, ru2, hu2;
        // dl is negative and du positive, so each shifted point stays on its own side of the gap,
        // where denenth can be evaluated.
        const double dl = -1e-8 * TL, du = 1e-8 * TU;
        denenth(TL, pbar, y, M, rl, hl, r.screen);
        denenth(TL + dl, pbar, y, M, rl2, hl2, r.screen);
        denenth(TU, pbar, y, M, ru, hu, r.screen);
        denenth(TU + du, pbar, y, M, ru2, hu2, r.screen);
        double sa = (rl2 - rl) / dl, sb = (ru2 - ru) / du;
        // The cubic uses the values and slopes at both ends of the gap, so density and enthalpy
        // join the two branches smoothly.
        rk::cubicinter(T, TL, TU, rl, ru, sa, sb, rho);
        sa = (hl2 - hl) / dl;
        sb = (hu2 - hu) / du;
        rk::cubicinter(T, TL, TU, hl, hu, sa, sb, h);
    }
    // The atomic store lets threads evaluating different elements set the same flag without a data
    // race; relaxed order suffices for the flag by itself.
    std::atomic_ref<i64>(r.fl.incre.w1).store(1, std::memory_order_relaxed);
    // From here on only the viscosity is found; rho and h keep their equation-of-state values even
    // for a pure component.
    if (X <= 0.0) {
        double d = 0, hh = 0;
        ncg(r, T, P, d, mu, hh, n);
        return;
    }
    if (X >= 1.0) {
        double rv = 0, uv = 0;
        supst(r, T, P, rv, uv);
        viss(r, T, P, rv, mu);
        return;
    }
    const Split sp = split(r, P, T, y, n);
    const double pw = sp.pw, psat = sp.psat, muc = sp.muc, ratio = sp.ratio;
    const double ps = psat >= pw ? pw : psat;
    double rv = 0, uv = 0, muv = 0;
    supst(r, T, ps, rv, uv);
    viss(r, T, ps, rv, muv);
    double rw = 0, uw = 0, muw = 0;
    cowat(r, T, P, rw, uw);
    visw(r, T, P, pw, muw);
    double muh = 0;
    gasmixvisc(r, ratio, 1.0 - ratio, mw, mw, muv, muw, muh);
    gasmixvisc(r, y, 1.0 - y, mw, mc, muh, muc, mu);
}

void gasmixprop_psat(Run& r, double P, double T, double X, double& rho, double& mu, double& h, i64 n) {
    version<"GASMIXPROP_PSAT">(r, "1.0", kDate, "DENSITY, VISCOSITY AND ENTHALPY OF H2O-CO2 GAS, PARTIAL PRESSURES");
    const double mw = r.fl.gaslaw[2], mc = r.fl.gaslaw[3];
    if (X <= 0.0) {
        ncg(r, T, P, rho, mu, h, n);
        return;
    }
    if (X >= 1.0) {
        double u = 0;
        supst(r, T, P, rho, u);
        viss(r, T, P, rho, mu);
        h = u + P / (rho + 1e-10);
        return;
    }
    const double y = mole_fraction(r, X);
    const Split sp = split(r, P, T, y, n);
    const double pw = sp.pw, psat = sp.psat, rc = sp.rc, muc = sp.muc, hc = sp.hc, ratio = sp.ratio;
    double rv = 0, uv = 0, uw = 0, muh = 0, rh = 0;
    // With pw at or below saturation the water is all vapour and ratio is 1, so uw may stay 0: its
    // weight in h vanishes.
    if (psat >= pw) {
        supst(r, T, pw, rv, uv);
        viss(r, T, pw, rv, muh);
        rh = rv;
    } else {
        double muv = 0, rw = 0, muw = 0;
        supst(r, T, psat, rv, uv);
        viss(r, T, psat, rv, muv);
        cowat(r, T, P, rw, uw);
        visw(r, T, P, psat, muw);
        // D rises from 0 at ratio = 1 towards 1 as ratio falls, about 0.29 at 0.5, so the liquid
        // term enters rh without a jump at saturation.
        const double D = std::pow(1.0 - ratio, 1.8);
        if (D == 0.0)
            screen(r, " fac,da,Xv,db=" + list_real(D) + list_real(1.8) + list_real(ratio) + list_real(1.0));
        rh = rv + D * y * rw;
        gasmixvisc(r, ratio, 1.0 - ratio, mw, mw, muv, muw, muh);
    }
    rho = rh + (1.0 - y) * rc;
    // Needs the mixture density just computed. P / rho is added to the water part only, and the
    // 1e-10 keeps the quotient finite at zero density.
    h = X * (ratio * uv + (1.0 - ratio) * uw + P / (rho + 1e-10)) + (1.0 - X) * hc;
    gasmixvisc(r, y, 1.0 - y, mw, mc, muh, muc, mu);
}

}  // namespace kx::fluid
