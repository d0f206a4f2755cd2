/*
 * Solves a Redlich-Kwong cubic for the CO2-rich phase and turns the chosen volume into fugacity
 * coefficients and an enthalpy departure. set_pt comes first; fuga then refreshes the parameters,
 * mixes them, solves for the volume and evaluates the coefficients. enthalp reads the parameters
 * and volume that fuga left in the same RkState, so it has to follow it. One parameter set serves
 * up to TL and another from TU.
 */
#include "fluid/co2_rk.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string>

#include "common/messages.hpp"
#include "fluid/report.hpp"

namespace kx::fluid::rk {

namespace {
std::ostream& out(const RkState& s) { return s.screen ? *s.screen : std::cout; }
}  // namespace

bool in_gap(double T) { return T > TL && T < TU; }

void set_pt(RkState& s, double T, double Pbar) {
    s.T = T;
    s.TK = T + 273.15;
    s.sqTK = std::sqrt(s.TK);
    s.TK15 = s.TK * s.sqTK;
    s.P = Pbar;
}

// The slopes are separate literals, so a changed temperature coefficient must be changed in its s_
// field too, and for a_co2_low also in rmix. At TK = 323.15, a_co2_low is 7.54e7 - 1.3346e7 =
// 6.2054e7.
void eos_ftpar(RkState& s, double TK) {
    s.a_co2_low = 7.54e7 - 4.13e4 * TK;
    s.a_h2o = 1.337e8 - 1.4e4 * TK;
    s.a_co2 = 8.008e7 - 4.984e4 * TK;
    s.k1 = 0.01427 - 4.037e-4 * TK;
    s.k2 = 0.4228 - 7.422e-4 * TK;
    s.s_co2_low = -4.13e4;
    s.s_h2o = -1.4e4;
    s.s_co2 = -4.984e4;
    s.s_k1 = -4.037e-4;
    s.s_k2 = -7.422e-4;
}

void rmix(RkState& s, double y) {
    if (in_gap(s.T)) {
        const std::string msg = " Error:call rmix at T=" + list_real(s.T) + " inbetween T1 and T2";
        out(s) << msg << '\n';
        stop(msg);
    }
    if (s.T >= TU) {
        // K itself depends on y, so ax goes stale whenever y changes. At y = 0.1, bm is 1.57 +
        // 25.425 = 26.995.
        const double K = s.k1 * y + s.k2 * (1.0 - y);
        const double sq = std::sqrt(s.a_h2o * s.a_co2);
        s.ax = (1.0 - K) * sq;
        s.am = y * y * s.a_h2o + 2.0 * y * (1.0 - y) * s.ax + (1.0 - y) * (1.0 - y) * s.a_co2;
        s.bm = 15.7 * y + 28.25 * (1.0 - y);
        // dsq is the temperature derivative of sq; dam_dT combines it with the slope of K by the
        // product rule, y held fixed.
        const double dsq = (s.a_co2 * s.s_h2o + s.a_h2o * s.s_co2) / (2.0 * sq);
        s.dam_dT = y * y * s.s_h2o +
                   2.0 * y * (1.0 - y) * ((1.0 - K) * dsq - sq * (s.s_k1 * y + s.s_k2 * (1.0 - y))) +
                   (1.0 - y) * (1.0 - y) * s.s_co2;
    } else {
        s.a_low = s.a_co2_low;
        s.b_low = 27.8;
        s.da_low_dT = -4.13e4;
    }
}

void rk(RkState& s, double a, double b, double& V, double y) {
    const double P = s.P, RT = R * s.TK;
    const double c2 = -RT / P;
    const double c1 = -(b * b - a / (P * s.sqTK) + b * RT / P);
    const double c0 = -a * b / (P * s.sqTK);
    // Substituting V = sh + x removes the square term and leaves x^3 - 3 Q x + q = 0, q being the
    // cubic evaluated at sh. A positive disc means a single real root.
    const double sh = -c2 / 3.0;
    const double q = ((sh + c2) * sh + c1) * sh + c0;
    const double Q = (c2 * c2 - 3.0 * c1) / 9.0;
    double vmax = sh, vmin = sh;
    const double disc = q * q - 4.0 * Q * Q * Q;
    if (disc > 0.0) {
        const double sd = std::sqrt(disc);
        const double v = (sd - q) / 2.0, w = -(q + sd) / 2.0;
        vmax = vmin = sh + std::copysign(std::cbrt(std::fabs(v)), v == 0 ? 1.0 : v) +
                      std::copysign(std::cbrt(std::fabs(w)), w == 0 ? 1.0 : w);
    } else if (Q > 0.0) {
        // Rounding near a double or triple root can push the ratio just past 1.
        const double c = std::clamp(-q / (2.0 * std::pow(Q, 1.5)), -1.0, 1.0);
        const double th = std::acos(c) / 3.0;
        const double rq = 2.0 * std::sqrt(Q);
        double r0 = sh + rq * std::cos(th);
        double r1 = sh + rq * std::cos(th + 2.0 * std::numbers::pi / 3.0);
        double r2 = sh + rq * std::cos(th + 4.0 * std::numbers::pi / 3.0);
        vmax = std::max({r0, r1, r2});
        vmin = std::min({r0, r1, r2});
    }
    // Otherwise Q = 0 and q = 0: the triple root sh.
    s.v_max = vmax;
    s.v_min = vmin;
    V = vmax;
    // G is the liquid's molar Gibbs energy minus the vapour's, found by integrating P dV between
    // the two roots, so a negative value selects the liquid. With a single real root vg equals vl,
    // G is zero and V stays at vmax.
    if (y == 0.0 && s.TK < kTcCo2 && P < kPcCo2) {
        const double vg = vmax, vl = vmin;
        const double G = RT * std::log((vg - b) / (vl - b)) +
                         (a / (s.sqTK * b)) * std::log(((b + vg) / (b + vl)) * (vl / vg)) - P * (vg - vl);
        if (G < 0.0) V = vl;
    }
}

// Keeps std::exp finite and above zero: an exponent of 400 becomes 306, and e^306 is about 8e132.
double getaproperpower(double x) { return std::min(std::max(x, -kMaxPower), kMaxPower); }

namespace {
// V must exceed bm and P must be positive, or L1 has no real value.
void lnphi(const RkState& s, double V, double am, double bm, double nh, double bh, double nc, double bc,
           double& phi_h2o, double& phi_co2, double& Z) {
    const double RT = R * s.TK;
    Z = s.P * V / RT;
    const double L1 = std::log(s.P * (V - bm) / RT);
    const double L2 = std::log(V / (V + bm));
    const double F = am / (bm * R * s.TK15);
    const double lh = (bh / bm) * (Z - 1.0) - L1 + (nh / am - bh / bm) * F * L2;
    const double lc = (bc / bm) * (Z - 1.0) - L1 + (nc / am - bc / bm) * F * L2;
    phi_h2o = std::exp(getaproperpower(lh));
    phi_co2 = std::exp(getaproperpower(lc));
}

// Needs ax from rmix at the same y. At y = 0 the sums reduce to 2 ax and 2 a_co2.
void high_n(const RkState& s, double y, double& nh, double& nc) {
    const double sq = std::sqrt(s.a_h2o * s.a_co2);
    nh = 2.0 * y * s.a_h2o + 2.0 * (1.0 - y) * s.ax - 2.0 * y * (1.0 - y) * (1.0 - y) * (s.k2 - s.k1) * sq;
    nc = 2.0 * (1.0 - y) * s.a_co2 + 2.0 * y * s.ax + 2.0 * y * y * (1.0 - y) * (s.k2 - s.k1) * sq;
}
}  // namespace

// Reuses the parameters already in the state without solving the cubic; from TU upward, am, bm and
// ax must belong to the same y. Below TU, y has no effect.
void phi(const RkState& s, double V, double y, double& phi_h2o, double& phi_co2) {
    double Z = 0;
    if (s.T >= TU) {
        double nh = 0, nc = 0;
        high_n(s, y, nh, nc);
        lnphi(s, V, s.am, s.bm, nh, 15.7, nc, 28.25, phi_h2o, phi_co2, Z);
    } else {
        lnphi(s, V, s.a_co2_low, 27.8, 1.578e8, 18.18, 2.0 * s.a_co2_low, 27.8, phi_h2o, phi_co2, Z);
    }
}

void fuga(RkState& s, double& V, double& phi_h2o, double& phi_co2, double& Z, double y, i64 pass) {
    if (in_gap(s.T)) {
        out(s) << " Warning:Fuga should be called between low and high T\n";
        return;
    }
    eos_ftpar(s, s.TK);
    if (s.T >= TU) {
        rmix(s, y);
        rk(s, s.am, s.bm, V, y);
        s.v_mix = V;
        double nh = 0, nc = 0;
        high_n(s, y, nh, nc);
        lnphi(s, V, s.am, s.bm, nh, 15.7, nc, 28.25, phi_h2o, phi_co2, Z);
        return;
    }
    // The low-temperature parameters do not depend on y, so the first pass settles V and both
    // coefficients. Later passes recompute only Z from the caller's V and leave phi_h2o and
    // phi_co2 untouched.
    if (pass <= 1) {
        rmix(s, 0.0);
        rk(s, s.a_low, s.b_low, V, 0.0);
        s.v_low = V;
        lnphi(s, V, s.a_low, 27.8, 1.578e8, 18.18, 2.0 * s.a_low, 27.8, phi_h2o, phi_co2, Z);
    } else {
        Z = s.P * V / (R * s.TK);
    }
}

bool enthalp(RkState& s, double& hdep) {
    if (in_gap(s.T)) {
        out(s) << " Error in calling enthalp:temp=" << list_real(s.T) << '\n'
               << " is between temp1(" << list_real(TL) << ") and temp2(" << list_real(TU) << ")\n";
        return false;
    }
    double a, b, da, V;
    if (s.T >= TU) {
        a = s.am;
        b = s.bm;
        da = s.dam_dT;
        V = s.v_mix;
    } else {
        a = s.a_low;
        b = s.b_low;
        da = s.da_low_dT;
        V = s.v_low;
    }
    // The bracket is T d(a/sqrt(T))/dT - a/sqrt(T), divided by b. The factor 0.1 converts bar cm3
    // to J.
    hdep = 0.1 * (s.P * V - R * s.TK + std::log((V + b) / V) * (s.sqTK * da / b - 1.5 * a / (b * s.sqTK)));
    return true;
}

// Integrates heat capacities of the form A + B T + C/T^2 from t0; the leading constants are the
// enthalpies at t0.
void enth_ft(double& h_h2o, double& h_co2, double TK) {
    constexpr double t0 = 273.16;
    h_h2o = 42785.21984 + 28.608 * (TK - t0) + (0.012322 / 2.0) * (TK * TK - t0 * t0) - 115880.0 * (1.0 / TK - 1.0 / t0);
    h_co2 = 21390.0 + 33.647 * (TK - t0) + (0.024963 / 2.0) * (TK * TK - t0 * t0) + 337960.0 * (1.0 / TK - 1.0 / t0);
}

// Cubic through both end values with both end slopes. sa and sb are overwritten with slopes per
// interval: between 99 and 109 a slope of 0.5 comes back as 5, so they must be set anew before
// another call. Ta and Tb must differ.
void cubicinter(double T, double Ta, double Tb, double fa, double fb, double& sa, double& sb, double& f) {
    const double d = Tb - Ta;
    const double t = (T - Ta) / d;
    sa *= d;
    sb *= d;
    const double c2 = 3.0 * (fb - fa) - 2.0 * sa - sb;
    const double c3 = sa + sb - 2.0 * (fb - fa);
    f = fa + sa * t + c2 * t * t + c3 * t * t * t;
}

double func(double c0, double c1, double c2, double c3, double c4, double x) {
    return c0 + x * (c1 + x * (c2 + x * (c3 + x * c4)));
}

}  // namespace kx::fluid::rk
