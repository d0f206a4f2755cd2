#include "fluid/solubility.hpp"

#include <cmath>
#include <iostream>
#include <string>

#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/co2_rk.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/report.hpp"
#include "fluid/water.hpp"

namespace kx::fluid {

namespace {
constexpr double kMw = 18.015268, kMc = 44.0098, kMs = 58.448;
constexpr double kNw = rk::kWaterMolesPerKg;  // 55.508
constexpr double kR = rk::R;

std::ostream& out(std::ostream* s) { return s ? *s : std::cout; }

}  // namespace

void yh2o(const ThermoOut& th, double Pbar, double phi_h, double phi_c, double gh, double gc, double& y, double& x) {
    const double A = th.k_h2o * gh / (phi_h * Pbar);
    const double B = phi_c * Pbar / (kNw * th.k_co2 * gc * th.gamma_p);
    y = (1.0 - B) * kNw / ((1.0 / A - B) * (kNw + th.F) + th.F * B);
    y = std::max(y, th.psat_bar / Pbar);
    x = B * (1.0 - y);
    if (x <= 0.0) x = 1e-10;
    else if (x >= 1.0) x = 0.9999999999;
}

namespace {

void outputs_high(double y, double x, double m, SolubilityOut& o) {
    o.yg = y * kMw / ((1.0 - y) * kMc + y * kMw);
    const double H = x * (kNw + 2.0 * m) / (1.0 - x) * kMc;
    o.xl = H / (1000.0 + kMs * m + H);
}
}  // namespace

void thermo(double T, double Pbar, double V, double m_cl, double m_na, double m_ca, double m_so4, ThermoOut& o) {
    const double TK = T + 273.15;
    double ps = 0;
    if (!sat(T, ps)) {
        o.sat_failed = true;
        return;
    }
    o.psat_bar = ps / 1e5;
    double lk_h, lk_c, vh, vc;
    if (T <= 100.0) {
        o.c = (Pbar - 1.0) / (kR * TK * 2.303);
        lk_h = -2.209 + 3.097e-2 * T - 1.098e-4 * T * T + 2.048e-7 * T * T * T;
        lk_c = (T < 31.0 && V < 94.0) ? 1.169 + 1.368e-2 * T - 5.38e-5 * T * T : 1.189 + 1.304e-2 * T - 5.446e-5 * T * T;
        vh = 18.1;
        vc = 32.6;
    } else {
        o.c = (Pbar - o.psat_bar) / (kR * TK * 2.303);
        lk_h = -2.1077 + 2.8127e-2 * T - 8.4298e-5 * T * T + 1.4969e-7 * T * T * T - 1.1812e-10 * std::pow(T, 4);
        lk_c = 1.668 + 3.992e-3 * T - 1.156e-5 * T * T + 1.593e-9 * T * T * T;
        vh = 18.1 + 0.03137 * (TK - 373.15);
        vc = 32.6 + 0.03413 * (TK - 373.15);
    }
    o.k_h2o = std::pow(10.0, lk_h + vh * o.c);
    o.k_co2 = std::pow(10.0, lk_c + vc * o.c);
    o.F = m_cl + m_na + m_ca + m_so4;
    o.gamma_p = calc_gam(TK, m_cl, m_na, m_ca, m_so4);
}

double calc_gam(double TK, double m_cl, double m_na, double m_ca, double m_so4) {
    const double F = m_cl + m_na + m_ca + m_so4;
    if (!(F > 0.0)) return 1.0;
    const double lam = 2.216712e-4 * TK + 1.07429 / TK + 2648.08 / (TK * TK);
    const double xi = 1.306769e-5 * TK - 20.124 / TK + 5259.48 / (TK * TK);
    const double lng = 2.0 * lam * (m_na + 2.0 * m_ca) + xi * m_cl * (m_na + m_ca) - 0.07 * m_so4;
    // Bounded like the fugacity exponents: a salt fraction near 1 gives molalities
    // near 1e11, whose exponent would underflow to a zero factor and a NaN downstream.
    return std::exp(rk::getaproperpower(lng)) * (kNw + F) / kNw;
}

void pvtcx_i(double T, double P, double xs, SolubilityOut& o, std::ostream* screen) {
    const double m = 1000.0 * xs / (std::max(1.0 - xs, 1e-10) * kMs);
    const double Pbar = P / 1e5;
    double ps = 0;
    if (!sat(T, ps)) {
        o.sat_failed = true;
        return;
    }
    if (ps / 1e5 / Pbar >= 1.0) {
        o.yg = 1.0;
        o.xl = 0.0;
        o.fuga_set = false;
        return;
    }
    rk::RkState s;
    s.screen = screen;
    rk::set_pt(s, T, Pbar);
    if (rk::in_gap(T)) {
        const std::string msg = " debug:T=" + list_real(T) + " is between T1 and T2";
        out(screen) << msg << '\n';
        stop(msg);
    }
    ThermoOut th;
    double y = 0, x = 0;
    if (T <= rk::TL) {
        double V = 0, ph = 0, pc = 0, Z = 0;
        rk::fuga(s, V, ph, pc, Z, 0.0, 1);
        o.z = Z;
        thermo(T, Pbar, V, m, m, 0, 0, th);
        yh2o(th, Pbar, ph, pc, 1.0, 1.0, y, x);
        o.fuga = pc;
        o.fuga_set = true;
        outputs_high(y, x, m, o);
        return;
    }
    thermo(T, Pbar, 1e30, m, m, 0, 0, th);
    const double am = (-0.03084 + 1.927e-5 * (s.TK - 373.15)) * (s.TK - 373.15);
    y = th.psat_bar / Pbar;
    double mco2 = 0.5;
    double y_prev = y, ph_prev = 1.0, pc_prev = 1.0, m_prev = 0.5;
    double V = 0, ph = 0, pc = 0, Z = 0;
    bool converged = false;
    for (int pass = 1; pass <= 100; ++pass) {
        rk::fuga(s, V, ph, pc, Z, y, pass);
        const double xp = mco2 / (mco2 + kNw);
        const double gh = std::exp((2.0 * am * xp - am) * xp * xp);
        const double gc = std::exp(2.0 * am * xp * (1.0 - xp) * (1.0 - xp));
        yh2o(th, Pbar, ph, pc, gh, gc, y, x);
        o.fuga = pc;
        o.fuga_set = true;
        mco2 = x * (kNw + th.F) / (1.0 - x);
        if (std::fabs((y_prev - y) / y) < 1e-4 && std::fabs((ph_prev - ph) / ph) < 1e-4 &&
            std::fabs((pc_prev - pc) / pc) < 1e-4 && std::fabs((m_prev - mco2) / mco2) < 1e-4) {
            converged = true;
            break;
        }
        y_prev = y;
        ph_prev = ph;
        pc_prev = pc;
        m_prev = mco2;
    }
    o.z = Z;
    if (converged && y >= 1.0) {
        y = 1.0;
        x = 0.0;
        o.fuga = 0.0;
        o.z = 0.0;
    }
    outputs_high(y, x, m, o);
}

void pvtcx_old(const Co2Table& t, double T, double P, double xs, SolubilityOut& o, std::ostream* screen) {
    const double Pbar = P / 1e5;
    const double m = 1000.0 * xs / ((1.0 - xs) * kMs);
    const double TK = T + 273.15;
    // fuga_old
    double rho = 0, vis = 0, h = 0;
    ncg(t, 1, T, P, rho, vis, h);
    const double V = 44000.0 / std::max(rho, 1e-100);
    const double Z = Pbar * V / (kR * TK);
    const double a = 7.54e7 - 4.13e4 * TK, b = 27.8, bh = 18.18, ahc = 7.89e7;
    if (V / (V - b) <= 0.0 || Z <= 0.0) {
        out(screen) << " error vol=" << list_real(V) << " zfact=" << list_real(Z) << "bmix=" << list_real(b) << '\n'
                    << " temp,px=" << list_real(T) << list_real(Pbar) << '\n';
    }
    const double rt15 = kR * std::pow(TK, 1.5);
    const double lvb = std::log((V + b) / V);
    const double lnph = std::log(V / (V - b)) + bh / (V - b) - (2.0 * ahc / (rt15 * b)) * lvb +
                        (a * bh / (rt15 * b * b)) * (lvb - b / (V + b)) - std::log(Z);
    const double lnpc = std::log(V / (V - b)) + b / (V - b) - (2.0 * a / (rt15 * b)) * lvb +
                        (a / (rt15 * b)) * (lvb - b / (V + b)) - std::log(Z);
    const double ph = std::exp(lnph), pc = std::exp(lnpc);
    o.fuga = pc;
    o.fuga_set = true;
    o.z = Z;
    // yh2o_old
    constexpr double nw = 55.506;
    const double c = (Pbar - 1.0) / (kR * TK * 2.303);
    const double kh = std::pow(10.0, -2.209 + 3.097e-2 * T - 1.098e-4 * T * T + 2.048e-7 * T * T * T + 18.1 * c);
    const double lkc = (T < 31.0 && V < 94.0) ? 1.169 + 1.368e-2 * T - 5.38e-5 * T * T : 1.189 + 1.304e-2 * T - 5.446e-5 * T * T;
    const double kc = std::pow(10.0, lkc + 32.6 * c);
    const double A = kh / (ph * Pbar);
    const double B = pc * Pbar / (nw * kc);
    const double x0 = B * (1.0 - (1.0 - B) / (1.0 / A - B));
    // calc_gam_old
    auto par = [&](const double (&k)[6]) {
        return k[0] + k[1] * TK + k[2] / TK + k[3] * Pbar / TK + k[4] * Pbar / (630.0 - TK) + k[5] * TK * std::log(Pbar);
    };
    static constexpr double kl[6] = {-0.411370585, 6.07632013e-4, 97.5347708, -0.0237622469, 0.0170656236, 1.41335834e-5};
    static constexpr double kx[6] = {3.36389723e-4, -1.9829898e-5, 0.0, 2.1222083e-3, -5.24873303e-3, 0.0};
    const double gam = std::exp(2.0 * par(kl) * m + par(kx) * m * m);
    const double mco2 = nw * x0 / (1.0 - x0) / gam;
    const double U = 2.0 * m;
    const double D = nw + mco2 + U;
    double x = 0, y = 1;
    if (!(mco2 / D < 0.0)) {
        x = mco2 / D;
        y = A * (1.0 - U / D - x);
    }
    o.yg = 18.016 * y / ((1.0 - y) * 44.0 + 18.016 * y);
    const double g = (nw + 2.0 * m) * x / (1.0 - x) * 44.0;
    o.xl = g / (1000.0 + kMs * m + g);
}

void pvtcx(const Co2Table& t, i64 ie16, double T, double P, double xs, SolubilityOut& o, std::ostream* screen) {
    using rk::TL;
    using rk::TU;
    auto low = [&](double tt, SolubilityOut& r) {
        if (ie16 == 1) pvtcx_old(t, tt, P, xs, r, screen);
        else pvtcx_i(tt, P, xs, r, screen);
    };
    if ((T - TU) * (T - TL) < 0.0) {
        SolubilityOut fl, fl2, fu, fu2;
        const double dl = -1e-8 * TL, du = 1e-8 * TU;
        low(TL, fl);
        low(TL + dl, fl2);
        pvtcx_i(TU, P, xs, fu, screen);
        pvtcx_i(TU + du, P, xs, fu2, screen);
        o.sat_failed = fl.sat_failed || fl2.sat_failed || fu.sat_failed || fu2.sat_failed;
        const double d = TU - TL, tt = (T - TL) / d;
        auto herm = [&](double a, double a2, double b, double b2) {
            const double gl = (a2 - a) / dl * d, gu = (b2 - b) / du * d;
            return a + gl * tt + (3.0 * (b - a) - 2.0 * gl - gu) * tt * tt + (gl + gu - 2.0 * (b - a)) * tt * tt * tt;
        };
        o.xl = herm(fl.xl, fl2.xl, fu.xl, fu2.xl);
        o.yg = herm(fl.yg, fl2.yg, fu.yg, fu2.yg);
        // The CO2 fugacity coefficient handed to the chemistry follows the same blend, so that
        // the chemistry's CO2 solubility does not jump where the flow's is joined.
        if (fl.fuga_set && fl2.fuga_set && fu.fuga_set && fu2.fuga_set) {
            o.fuga = herm(fl.fuga, fl2.fuga, fu.fuga, fu2.fuga);
        } else {
            o.fuga = fu2.fuga;
        }
        o.fuga_set = fu2.fuga_set;
        o.z = fu2.z;
        return;
    }
    if (T <= TL && ie16 == 1) pvtcx_old(t, T, P, xs, o, screen);
    else pvtcx_i(T, P, xs, o, screen);
}

// ---- Run forms ----------------------------------------------------------------

namespace {
constexpr const char* kDate = "21 December 2026";

void low_records(Run& r, double T, double P) {
    version<"pvtcx_old">(r, "1.0", kDate, "CO2-H2O mutual solubility, low-temperature model");
    version<"fuga_old">(r, "1.0", kDate, "fugacity coefficients of H2O and CO2 in pure CO2");
    version<"yh2o_old">(r, "1.0", kDate, "mole fractions of the low-temperature model");
    version<"calc_gam_old">(r, "1.0", kDate, "salting-out coefficient of CO2, low-temperature model");
    version<"NCG">(r, "1.0", kDate, "CO2 DENSITY, VISCOSITY AND ENTHALPY FROM THE CO2 PROPERTY TABLE");
    const Co2Table& t = r.fl.co2;
    if (T < t.tkv(1) || T > t.tkv(t.ntk) || P < t.pkv(1) || P > t.pkv(t.npk))
        version<"VISGAS">(r, "1.0", kDate, "VISCOSITY OF CO2 AS FUNCTION OF TEMPERATURE AND PRESSURE");
}

void high_record(Run& r) { version<"pvtcx_i">(r, "1.0", kDate, "CO2-H2O mutual solubility, high-temperature model"); }

void finish(Run& r, const SolubilityOut& o, double T) {
    if (o.fuga_set) fuga_coe2_ref(r) = o.fuga;
    if (o.sat_failed) {
        version<"SAT">(r, "1.0", kDate, "STEAM TABLE EQUATION: SATURATION PRESSURE AS FUNCTION OF TEMPERATURE");
        set_fail(r, 2);
        listing(r, " TEMPERATURE = " + fmt::E(T, 12, 5) + "  OUT OF RANGE IN SAT ");
    }
}
}  // namespace

void pvtcx(Run& r, double T, double P, double xs, double& xl, double& yg, i64 n) {
    const i64 ie16 = r.drv.eosel.ie[16];
    const bool blend = (T - rk::TU) * (T - rk::TL) < 0.0;
    if (blend || T > rk::TL || ie16 != 1) high_record(r);
    if (ie16 == 1 && (blend || T <= rk::TL)) low_records(r, std::min(T, rk::TL), P);
    SolubilityOut o;
    pvtcx(r.fl.co2, ie16, T, P, xs, o, r.screen);
    finish(r, o, T);
    xl = o.xl;
    yg = o.yg;
}

void pvtcx_i(Run& r, double T, double P, double xs, double& xl, double& yg, double& z, i64 n) {
    high_record(r);
    SolubilityOut o;
    pvtcx_i(T, P, xs, o, r.screen);
    finish(r, o, T);
    xl = o.xl;
    yg = o.yg;
    if (o.fuga_set) z = o.z;
}

void pvtcx_old(Run& r, double T, double P, double xs, double& xl, double& yg, double& z, i64 n) {
    low_records(r, T, P);
    SolubilityOut o;
    pvtcx_old(r.fl.co2, T, P, xs, o, r.screen);
    finish(r, o, T);
    xl = o.xl;
    yg = o.yg;
    z = o.z;
}

}  // namespace kx::fluid
