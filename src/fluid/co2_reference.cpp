/*
 * Computes CO2 properties from a dimensionless Helmholtz energy in reduced density del and inverse
 * reduced temperature tau, so temperatures are absolute. at() joins the ideal and residual parts
 * into pressure, its density derivative, enthalpy and Gibbs energy. saturation starts from fitted
 * estimates and applies Newton steps to at() until both phases agree, and density uses that result
 * to choose the branch on which it inverts pressure. viscosity is a separate correlation that
 * takes the density from its caller.
 */
#include "fluid/co2_reference.hpp"

#include <cmath>

namespace kx::fluid::co2ref {

namespace {

// Entry 0 is padding for 1-based indices. Entries 1 to 3 belong to terms without an exponential,
// so th0 is zero there.
constexpr double a0[9] = {0, 8.37304456, -3.70454304, 2.5, 1.99427042, 0.62105248, 0.41195293, 1.04028922, 0.08327678};
constexpr double th0[9] = {0, 0, 0, 0, 3.15163, 6.11190, 6.77708, 11.32384, 27.08792};

struct P1 {
    double n;
    int d;
    double t;
    int c;
};
// The first seven terms have c = 0 and are plain powers; the others carry an extra factor
// exp(-del^c), which residual handles in its second branch.
constexpr P1 kPoly[34] = {
    {3.8856823203161e-01, 1, 0, 0},     {2.9385475942740e+00, 1, 0.75, 0},  {-5.5867188534934e+00, 1, 1, 0},
    {-7.6753199592477e-01, 1, 2, 0},    {3.1729005580416e-01, 2, 0.75, 0},  {5.4803315897767e-01, 2, 2, 0},
    {1.2279411220335e-01, 3, 0.75, 0},  {2.1658961543220e+00, 1, 1.5, 1},   {1.5841735109724e+00, 2, 1.5, 1},
    {-2.3132705405503e-01, 4, 2.5, 1},  {5.8116916431436e-02, 5, 0, 1},     {-5.5369137205382e-01, 5, 1.5, 1},
    {4.8946615909422e-01, 5, 2, 1},     {-2.4275739843501e-02, 6, 0, 1},    {6.2494790501678e-02, 6, 1, 1},
    {-1.2175860225246e-01, 6, 2, 1},    {-3.7055685270086e-01, 1, 3, 2},    {-1.6775879700426e-02, 1, 6, 2},
    {-1.1960736637987e-01, 4, 3, 2},    {-4.5619362508778e-02, 4, 6, 2},    {3.5612789270346e-02, 4, 8, 2},
    {-7.4427727132052e-03, 7, 6, 2},    {-1.7395704902432e-03, 8, 0, 2},    {-2.1810121289527e-02, 2, 7, 3},
    {2.4332166559236e-02, 3, 12, 3},    {-3.7440133423463e-02, 3, 16, 3},   {1.4338715756878e-01, 5, 22, 4},
    {-1.3491969083286e-01, 5, 24, 4},   {-2.3151225053480e-02, 6, 16, 4},   {1.2363125492901e-02, 7, 24, 4},
    {2.1058321972940e-03, 8, 8, 4},     {-3.3958519026368e-04, 10, 2, 4},   {5.5993651771592e-03, 4, 28, 5},
    {-3.0335118055646e-04, 8, 14, 6}};

struct P2 {
    double n;
    int d;
    double t, al, be, ga, ep;
};
constexpr P2 kGauss[5] = {{-2.1365488688320e+02, 2, 1, 25, 325, 1.16, 1},
                          {2.6641569149272e+04, 2, 0, 25, 300, 1.19, 1},
                          {-2.4027212204557e+04, 2, 1, 25, 300, 1.19, 1},
                          {-2.8341603423999e+02, 3, 3, 15, 275, 1.25, 1},
                          {2.1247284400179e+02, 3, 3, 20, 275, 1.22, 1}};

struct P3 {
    double n, a, b, be, A, B, C, D;
};
constexpr P3 kNonAn[3] = {{-6.6642276540751e-01, 3.5, 0.875, 0.3, 0.7, 0.3, 10, 275},
                          {7.2608632349897e-01, 3.5, 0.925, 0.3, 0.7, 0.3, 10, 275},
                          {5.5068668612842e-02, 3, 0.875, 0.3, 0.7, 1, 12.5, 275}};

struct Res {
    double f = 0, d = 0, dd = 0, t = 0;  // phi^r and its delta, delta-delta, tau derivatives
};

Res residual(double del, double tau) {
    // At del = 1 the last group of terms would divide zero by zero in D_d / dm and raise zero to a
    // negative power. The shift of 1e-12 keeps dm nonzero, and exactly 1 moves upward.
    if (std::fabs(del - 1.0) < 1e-12) del = 1.0 + (del >= 1.0 ? 1e-12 : -1e-12);
    Res r;
    for (const P1& p : kPoly) {
        const double base = p.n * std::pow(del, p.d) * std::pow(tau, p.t);
        if (p.c == 0) {
            r.f += base;
            r.d += p.d * base / del;
            r.dd += p.d * (p.d - 1) * base / (del * del);
            r.t += p.t * base / tau;
        } else {
            const double dc = std::pow(del, p.c);
            const double v = base * std::exp(-dc);
            r.f += v;
            r.d += v * (p.d - p.c * dc) / del;
            r.dd += v * ((p.d - p.c * dc) * (p.d - 1 - p.c * dc) - p.c * p.c * dc) / (del * del);
            r.t += p.t * v / tau;
        }
    }
    for (const P2& p : kGauss) {
        const double v = p.n * std::pow(del, p.d) * std::pow(tau, p.t) *
                         std::exp(-p.al * (del - p.ep) * (del - p.ep) - p.be * (tau - p.ga) * (tau - p.ga));
        // gd and gt are the derivatives of the term's logarithm, so multiplying by v gives the
        // first derivatives. The second one is v * (gd * gd + gd'), with gd' = -d / del^2 - 2 al.
        const double gd = p.d / del - 2.0 * p.al * (del - p.ep);
        const double gt = p.t / tau - 2.0 * p.be * (tau - p.ga);
        r.f += v;
        r.d += v * gd;
        r.dd += v * (gd * gd - p.d / (del * del) - 2.0 * p.al);
        r.t += v * gt;
    }
    for (const P3& p : kNonAn) {
        const double dm = del - 1.0;
        const double dm2 = dm * dm;
        const double theta = (1.0 - tau) + p.A * std::pow(dm2, 1.0 / (2.0 * p.be));
        const double Delta = theta * theta + p.B * std::pow(dm2, p.a);
        const double psi = std::exp(-p.C * dm2 - p.D * (tau - 1.0) * (tau - 1.0));
        const double psi_d = -2.0 * p.C * dm * psi;
        const double psi_dd = (2.0 * p.C * dm2 - 1.0) * 2.0 * p.C * psi;
        const double psi_t = -2.0 * p.D * (tau - 1.0) * psi;
        const double D_d = dm * (p.A * theta * (2.0 / p.be) * std::pow(dm2, 1.0 / (2.0 * p.be) - 1.0) +
                                 2.0 * p.B * p.a * std::pow(dm2, p.a - 1.0));
        const double q = std::pow(dm2, 1.0 / (2.0 * p.be) - 1.0);
        // D_d is dm times a bracket, so by the product rule its derivative is that bracket, D_d /
        // dm, plus dm times the bracket's derivative.
        const double D_dd = D_d / dm + dm2 * (4.0 * p.B * p.a * (p.a - 1.0) * std::pow(dm2, p.a - 2.0) +
                                              2.0 * p.A * p.A * (1.0 / p.be) * (1.0 / p.be) * q * q +
                                              p.A * theta * (4.0 / p.be) * (1.0 / (2.0 * p.be) - 1.0) *
                                                  std::pow(dm2, 1.0 / (2.0 * p.be) - 2.0));
        const double Db = std::pow(Delta, p.b);
        const double Db_d = p.b * std::pow(Delta, p.b - 1.0) * D_d;
        const double Db_dd = p.b * (std::pow(Delta, p.b - 1.0) * D_dd + (p.b - 1.0) * std::pow(Delta, p.b - 2.0) * D_d * D_d);
        // Delta depends on tau only through theta, whose tau derivative is -1; hence the factor -2
        // * theta.
        const double Db_t = -2.0 * theta * p.b * std::pow(Delta, p.b - 1.0);
        r.f += p.n * Db * del * psi;
        r.d += p.n * (Db * (psi + del * psi_d) + Db_d * del * psi);
        r.dd += p.n * (Db * (2.0 * psi_d + del * psi_dd) + 2.0 * Db_d * (psi + del * psi_d) + Db_dd * del * psi);
        r.t += p.n * del * (Db_t * psi + Db * psi_t);
    }
    return r;
}

// Both del and tau must be positive for the logarithms. No density derivative is returned: it is 1
// / del, which becomes the constant 1.0 in the pressure formula of at().
void ideal(double del, double tau, double& f, double& ft) {
    f = std::log(del) + a0[1] + a0[2] * tau + a0[3] * std::log(tau);
    ft = a0[2] + a0[3] / tau;
    for (int i = 4; i <= 8; ++i) {
        const double e = std::exp(-th0[i] * tau);
        f += a0[i] * std::log(1.0 - e);
        ft += a0[i] * th0[i] * (1.0 / (1.0 - e) - 1.0);
    }
}

}  // namespace

// rho must be positive. As it approaches zero the residual terms vanish and p tends to the
// ideal-gas value rho * R * T.
Props at(double T, double rho) {
    const double del = rho / rhoc, tau = Tc / T;
    const Res r = residual(del, tau);
    double f0 = 0, f0t = 0;
    ideal(del, tau, f0, f0t);
    Props p;
    p.p = rho * R * T * (1.0 + del * r.d);
    p.dpdrho = R * T * (1.0 + 2.0 * del * r.d + del * del * r.dd);
    p.h = R * T * (1.0 + tau * (f0t + r.t) + del * r.d);
    p.g = R * T * (1.0 + f0 + r.f + del * r.d);
    return p;
}

namespace {

// Ancillary saturation densities and pressure.
void ancillary(double T, double& rl, double& rv, double& ps) {
    // Valid up to Tc only, since a negative t would make the fractional powers NaN. At T = Tc, t
    // is zero, both densities equal rhoc and ps equals pc.
    const double t = 1.0 - T / Tc;
    ps = pc * std::exp(Tc / T * (-7.0602087 * t + 1.9391218 * std::pow(t, 1.5) - 1.6463597 * t * t -
                                 3.2995634 * std::pow(t, 4)));
    rl = rhoc * std::exp(1.9245108 * std::pow(t, 0.34) - 0.62385555 * std::pow(t, 0.5) -
                         0.32731127 * std::pow(t, 10.0 / 6.0) + 0.39245142 * std::pow(t, 11.0 / 6.0));
    rv = rhoc * std::exp(-1.7074879 * std::pow(t, 0.34) - 0.82274670 * std::pow(t, 0.5) - 4.6008549 * t -
                         10.111178 * std::pow(t, 7.0 / 3.0) - 29.742252 * std::pow(t, 14.0 / 3.0));
}

// Root of p(T, rho) = p on [lo, hi] where p increases with rho: Newton steps kept
// inside the bracket, bisection otherwise.
double solve_bracket(double T, double p, double lo, double hi, double start) {
    double x = std::min(std::max(start, lo), hi);
    for (int it = 0; it < 300; ++it) {
        const Props q = at(T, x);
        const double f = q.p - p;
        if (f > 0) hi = x;
        else lo = x;
        double nx = (q.dpdrho > 0) ? x - f / q.dpdrho : 0.5 * (lo + hi);
        // The negated test also catches NaN. If the target lies outside the bracket, the interval
        // shrinks onto the nearer end and a density close to that end is returned.
        if (!(nx > lo && nx < hi)) nx = 0.5 * (lo + hi);
        if (std::fabs(nx - x) <= 1e-13 * x || hi - lo <= 1e-13 * hi) return nx;
        x = nx;
    }
    return x;
}

}  // namespace

// Solves for the two densities at which pressure and Gibbs energy are equal in both phases, so T
// must be below Tc. On failure rl and rv hold the last iterates and ps is left unassigned.
bool saturation(double T, double& rl, double& rv, double& ps) {
    double pa = 0;
    ancillary(T, rl, rv, pa);
    for (int it = 0; it < 100; ++it) {
        const Props l = at(T, rl), v = at(T, rv);
        const double f1 = l.p - v.p, f2 = l.g - v.g;
        // d g / d rho = (dp/drho)/rho at fixed T.
        const double j11 = l.dpdrho, j12 = -v.dpdrho, j21 = l.dpdrho / rl, j22 = -v.dpdrho / rv;
        const double det = j11 * j22 - j12 * j21;
        if (det == 0) return false;
        double dl = -(f1 * j22 - f2 * j12) / det;
        double dv = -(j11 * f2 - j21 * f1) / det;
        // Keep the phases apart and positive.
        while (rl + dl <= rhoc * 0.999 || rv + dv <= 0 || rv + dv >= rhoc * 1.001) {
            // Both steps are halved together to keep the Newton direction. Without this limit the
            // iteration could fall into the trivial solution rl = rv, which satisfies both
            // equations.
            dl *= 0.5;
            dv *= 0.5;
            if (std::fabs(dl) < 1e-14 && std::fabs(dv) < 1e-14) break;
        }
        rl += dl;
        rv += dv;
        if (std::fabs(dl) < 1e-12 * rl && std::fabs(dv) < 1e-12 * rv) {
            ps = at(T, rl).p;
            return true;
        }
    }
    return false;
}

double density(double T, double p) {
    constexpr double rmax = 1800.0;
    if (T < Tc) {
        double rl = 0, rv = 0, ps = 0;
        // The estimates overwrite all three values, replacing whatever a failed iteration left
        // behind.
        if (!saturation(T, rl, rv, ps)) ancillary(T, rl, rv, ps);
        // Between rv and rl the pressure does not rise steadily with density, so the search stays
        // on one side. A pressure equal to ps gives the liquid; the vapour search starts from the
        // ideal-gas density, capped at rv.
        if (p >= ps) return solve_bracket(T, p, rl, rmax, rl);
        return solve_bracket(T, p, 1e-12, rv, std::min(p / (R * T), rv));
    }
    const double ideal = p / (R * T);
    return solve_bracket(T, p, 1e-12, rmax, std::min(ideal, rmax));
}

// Adds a density-dependent part to the zero-density limit eta0, then scales by 1e-6. At T =
// 251.196 and rho = 0 the logarithm vanishes, lpsi is 0.235156 and the result is about 1.26e-5.
double viscosity(double T, double rho) {
    constexpr double ai[5] = {0.235156, -0.491266, 5.211155e-2, 5.347906e-2, -1.537102e-2};
    const double ts = T / 251.196;
    const double lt = std::log(ts);
    const double lpsi = ai[0] + lt * (ai[1] + lt * (ai[2] + lt * (ai[3] + lt * ai[4])));
    const double eta0 = 1.00697 * std::sqrt(T) / std::exp(lpsi);
    const double r2 = rho * rho, r6 = r2 * r2 * r2, r8 = r6 * r2;
    const double deta = 0.4071119e-2 * rho + 0.7198037e-4 * r2 + 0.2411697e-16 * r6 / (ts * ts * ts) +
                        0.2971072e-22 * r8 - 0.1627888e-22 * r8 / ts;
    return (eta0 + deta) * 1e-6;
}

}  // namespace kx::fluid::co2ref
