// Mutual solubility of H2O and CO2 against published data: Weiss (1974) Henry
// constants at low pressure, Wiebe and Gaddy (1939) and Bamberger et al. (2000)
// at 50 C, the Raoult limit of the water content, salting-out by NaCl; the blend
// between the low- and high-temperature models; the Redlich-Kwong root choice.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "common/messages.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"
#include "fluid/co2_rk.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/solubility.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;

namespace {

constexpr double kMs = 58.448;

double molality_nacl(double xs) { return 1000.0 * xs / (kMs * (1.0 - xs)); }
double xs_of(double m) { return m * kMs / (1000.0 + m * kMs); }

// CO2 molality (mol per kg water) and water mole fraction of the CO2-rich phase.
struct Sol {
    double m, y;
};
Sol solve(double T, double Pbar, double xs, kx::i64 ie16 = 0, const Co2Table* t = nullptr) {
    static const Co2Table empty;
    SolubilityOut o;
    pvtcx(t ? *t : empty, ie16, T, Pbar * 1e5, xs, o);
    // XL is per kg of brine and CO2; the brine carries the salt fraction xs, so the
    // water mass is (1 - XL)(1 - xs).
    const double mw = o.xl / ((1.0 - o.xl) * (1.0 - xs)) / 44.0098e-3;
    const double nw = o.yg / 18.015268, nc = (1.0 - o.yg) / 44.0098;
    return {mw, nw / (nw + nc)};
}

const Co2Table& shipped() {
    static kx::Run* r = [] {
        auto* run = new kx::Run;
        kx::RecordFile f(std::string(KX_SOURCE_DIR) + "/data/CO2TAB");
        f.open_old();
        readco2tab(*run, f);
        return run;
    }();
    return r->fl.co2;
}

}  // namespace

TEST(MutualSolubility, HenryLimitAtLowPressure) {
    // Weiss (1974): ln K0 = -58.0931 + 90.5069 (100/T) + 22.2940 ln(T/100), mol/(kg atm);
    // at 1 bar total pressure the CO2 partial pressure is 1 bar less the vapour pressure.
    for (double T : {25.0, 35.0}) {
        const double TK = T + 273.15;
        const double k0 = std::exp(-58.0931 + 90.5069 * (100.0 / TK) + 22.2940 * std::log(TK / 100.0));
        double ps = 0;
        sat(T, ps);
        const double pco2_atm = (1e5 - ps) / 101325.0;
        const Sol s = solve(T, 1.0, 0.0);
        EXPECT_NEAR(s.m, k0 * pco2_atm, 0.03 * k0 * pco2_atm) << T;
        // Raoult limit of the water content: y = ps/P within 1 %.
        EXPECT_NEAR(s.y, ps / 1e5, 0.01 * ps / 1e5) << T;
    }
}

TEST(MutualSolubility, PublishedDataAt50C) {
    // Wiebe and Gaddy (1939), 50 C: 25.63, 29.65 and 31.73 cm3(STP)/g at 100, 200 and
    // 300 atm (mol/kg = value / 22.414); within 5 %.
    struct Row {
        double p_atm, cc;
    };
    for (const Row& r : {Row{100, 25.63}, Row{200, 29.65}, Row{300, 31.73}}) {
        const double ref = r.cc / 22.414;
        EXPECT_NEAR(solve(50.0, r.p_atm * 1.01325, 0.0).m, ref, 0.05 * ref) << r.p_atm;
    }
    // Bamberger et al. (2000), 50 C, 10.1 MPa: water mole fraction of the CO2 phase
    // about 0.0043.
    EXPECT_NEAR(solve(50.0, 101.0, 0.0).y, 0.0043, 0.0004);
}

TEST(MutualSolubility, SaltingOutByNaCl) {
    // Published salting-out (Setschenow) coefficients of CO2 in NaCl solutions,
    // log10(m0/m) = k m_NaCl with k = 0.07 to 0.11 kg/mol near 25-100 C: at 1 mol/kg
    // the solubility falls to 0.78-0.85 of that in pure water.
    for (double T : {25.0, 50.0, 75.0, 120.0})
        for (double P : {50.0, 100.0, 300.0}) {
            const double ratio = solve(T, P, xs_of(1.0)).m / solve(T, P, 0.0).m;
            EXPECT_GT(ratio, 0.76) << T << " " << P;
            EXPECT_LT(ratio, 0.86) << T << " " << P;
        }
    // More salt, less CO2, up to halite saturation.
    EXPECT_LT(solve(60.0, 100.0, xs_of(4.0)).m, solve(60.0, 100.0, xs_of(2.0)).m);
    const Sol sat_brine = solve(150.0, 100.0, 0.27);
    EXPECT_GT(sat_brine.m, 0.0);
    EXPECT_LT(sat_brine.m, solve(150.0, 100.0, xs_of(4.0)).m);
    EXPECT_NEAR(molality_nacl(xs_of(4.0)), 4.0, 1e-12);
    // XS = 1 in the high-temperature model: the molality uses 1e-10 for 1 - XS and
    // the result stays finite.
    for (double T : {60.0, 150.0}) {
        SolubilityOut o;
        pvtcx_i(T, 1e7, 1.0, o);
        EXPECT_TRUE(std::isfinite(o.xl)) << T;
        EXPECT_TRUE(std::isfinite(o.yg)) << T;
    }
}

TEST(MutualSolubility, NoCo2PhaseAboveTheWaterVapourPressure) {
    // 150 C and 4 bar: the saturation pressure (4.8 bar) exceeds P.
    SolubilityOut o;
    o.fuga = 0.123;
    pvtcx_i(150.0, 4e5, 0.0, o);
    EXPECT_EQ(o.xl, 0.0);
    EXPECT_EQ(o.yg, 1.0);
    EXPECT_FALSE(o.fuga_set);
}

TEST(MutualSolubility, BlendJoinsTheModelsWithMatchingValuesAndSlopes) {
    using rk::TL;
    using rk::TU;
    for (double P : {80e5, 200e5}) {
        SolubilityOut lo, hi, lo2, hi2, mid, in_lo, in_hi;
        pvtcx_i(TL, P, 0.05, lo);
        pvtcx_i(TU, P, 0.05, hi);
        // At the ends exactly: the models themselves.
        Co2Table t;
        pvtcx(t, 0, TL, P, 0.05, mid);
        EXPECT_EQ(mid.xl, lo.xl);
        pvtcx(t, 0, TU, P, 0.05, mid);
        EXPECT_EQ(mid.xl, hi.xl);
        // Just inside: continuous with the ends.
        pvtcx(t, 0, TL + 1e-6, P, 0.05, in_lo);
        pvtcx(t, 0, TU - 1e-6, P, 0.05, in_hi);
        EXPECT_NEAR(in_lo.xl, lo.xl, 1e-8);
        EXPECT_NEAR(in_hi.xl, hi.xl, 1e-8);
        EXPECT_NEAR(in_lo.yg, lo.yg, 1e-8);
        EXPECT_NEAR(in_hi.yg, hi.yg, 1e-8);
        // At 104 C the cubic Hermite value from the one-sided slopes.
        pvtcx_i(TL * (1 - 1e-8), P, 0.05, lo2);
        pvtcx_i(TU * (1 + 1e-8), P, 0.05, hi2);
        const double d = TU - TL;
        const double gl = (lo2.xl - lo.xl) / (-1e-8 * TL) * d, gu = (hi2.xl - hi.xl) / (1e-8 * TU) * d;
        const double tt = 0.5;
        const double ref = lo.xl + gl * tt + (3 * (hi.xl - lo.xl) - 2 * gl - gu) * tt * tt +
                           (gl + gu - 2 * (hi.xl - lo.xl)) * tt * tt * tt;
        pvtcx(t, 0, 104.0, P, 0.05, mid);
        EXPECT_NEAR(mid.xl, ref, 1e-12);
        // The fugacity coefficient follows the same blend, continuous with both ends.
        const double fl = (lo2.fuga - lo.fuga) / (-1e-8 * TL) * d, fu = (hi2.fuga - hi.fuga) / (1e-8 * TU) * d;
        const double fref = lo.fuga + fl * tt + (3 * (hi.fuga - lo.fuga) - 2 * fl - fu) * tt * tt +
                            (fl + fu - 2 * (hi.fuga - lo.fuga)) * tt * tt * tt;
        EXPECT_NEAR(mid.fuga, fref, 1e-12);
        EXPECT_NEAR(in_lo.fuga, lo.fuga, 1e-6);
        EXPECT_NEAR(in_hi.fuga, hi.fuga, 1e-6);
    }
    // The high-temperature model itself refuses the gap.
    SolubilityOut o;
    std::ostringstream scr;
    EXPECT_THROW(pvtcx_i(104.0, 1e7, 0.0, o, &scr), kx::RunStop);
}

TEST(MutualSolubility, LowTemperatureModelOnTheCo2Table) {
    // The table-based model (IE(16) = 1) and the high-temperature model's own
    // low-temperature branch describe the same data: within 5 % at 25-90 C.
    const Co2Table& t = shipped();
    for (double T : {25.0, 50.0, 90.0})
        for (double P : {50.0, 100.0, 200.0}) {
            const Sol a = solve(T, P, 0.0, 1, &t), b = solve(T, P, 0.0, 0, &t);
            EXPECT_NEAR(a.m, b.m, 0.05 * b.m) << T << " " << P;
        }
    // Wiebe-Gaddy 50 C, 200 atm, also with this model.
    EXPECT_NEAR(solve(50.0, 200 * 1.01325, 0.0, 1, &t).m, 29.65 / 22.414, 0.05 * 29.65 / 22.414);
    // Blend with IE(16) = 1 joins the table model at 99 C.
    SolubilityOut lo, in;
    pvtcx_old(t, 99.0, 1e7, 0.0, lo);
    pvtcx(t, 1, 99.0 + 1e-6, 1e7, 0.0, in);
    EXPECT_NEAR(in.xl, lo.xl, 1e-8);
}

TEST(MutualSolubility, RunFormKeepsFugacityAndReportsSatFailure) {
    kx::Run r;
    double xl = 0, yg = 0;
    pvtcx(r, 60.0, 1e7, 0.0, xl, yg, 1);
    EXPECT_GT(r.fl.fuga_coe2, 0.5);
    EXPECT_LT(r.fl.fuga_coe2, 1.0);
    EXPECT_EQ(r.vers.count("pvtcx_i"), 1);
    pvtcx(r, 0.5, 1e7, 0.0, xl, yg, 1);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_EQ(r.out().lines().back(), " TEMPERATURE =  0.50000E+00  OUT OF RANGE IN SAT ");
}

TEST(RedlichKwong, RootChoiceAndCubicSolution) {
    using namespace rk;
    RkState s;
    auto solve_low = [&](double T, double P, double y) {
        set_pt(s, T, P);
        eos_ftpar(s, s.TK);
        rmix(s, 0.0);
        double V = 0;
        rk::rk(s, s.a_low, s.b_low, V, y);
        return V;
    };
    // Pure CO2 at 20 C: 50 bar gas-like (about 322 cm3/mol), 60 bar liquid-like
    // (about 59), 70 bar a single root; a fourth argument of 1e-12 keeps the largest.
    EXPECT_NEAR(solve_low(20, 50, 0.0), 322.0, 1.0);
    EXPECT_NEAR(solve_low(20, 60, 0.0), 59.0, 0.5);
    EXPECT_NEAR(s.v_max, 206.3, 0.5);
    EXPECT_EQ(solve_low(20, 60, 1e-12), s.v_max);
    solve_low(20, 70, 0.0);
    EXPECT_EQ(s.v_max, s.v_min);
    // Every returned root satisfies the cubic.
    for (double P : {5.0, 50.0, 60.0, 300.0}) {
        const double V = solve_low(20, P, 0.0), a = s.a_low, b = s.b_low, RT = R * s.TK;
        const double res = P - RT / (V - b) + a / (s.sqTK * V * (V + b));
        EXPECT_NEAR(res, 0.0, 1e-9 * P) << P;
    }
    // At the equation's own critical point (a = Omega_a R^2 T^2.5 / P, b = Omega_b R T / P)
    // the cubic has a triple root V = R T / (3 P); rounding leaves q and Q a hair from 0,
    // (often exactly 0, the triple-root case), which must not turn the root into a NaN.
    for (double T = 0.0; T < 400.0; T += 0.37)
        for (double P = 1.0; P < 400.0; P *= 1.013) {
            set_pt(s, T, P);
            const double c = std::cbrt(2.0) - 1.0, oa = 1.0 / (9.0 * c), ob = c / 3.0;
            const double a = oa * R * R * std::pow(s.TK, 2.5) / P, b = ob * R * s.TK / P;
            double V = 0;
            rk::rk(s, a, b, V, 0.5);
            ASSERT_TRUE(std::isfinite(V)) << T << " " << P;
            ASSERT_NEAR(V, R * s.TK / (3.0 * P), 1e-4 * R * s.TK / P) << T << " " << P;
        }
    // Exponent bound: no overflow.
    EXPECT_EQ(getaproperpower(1000.0), 306.0);
    EXPECT_EQ(getaproperpower(-1000.0), -306.0);
    // The mixing step stops between the switch temperatures.
    std::ostringstream scr;
    s.screen = &scr;
    set_pt(s, 100.0, 100.0);
    EXPECT_THROW(rmix(s, 0.1), kx::RunStop);
    EXPECT_NE(scr.str().find("Error:call rmix at T="), std::string::npos);
}

TEST(RedlichKwong, HermiteAndPolynomialHelpers) {
    using namespace rk;
    // The cubic Hermite form reproduces any cubic from its end values and slopes.
    auto f = [](double x) { return 2.0 - x + 0.3 * x * x - 0.01 * x * x * x; };
    auto fp = [](double x) { return -1.0 + 0.6 * x - 0.03 * x * x; };
    double sa = fp(99), sb = fp(109), out = 0;
    cubicinter(104.3, 99, 109, f(99), f(109), sa, sb, out);
    EXPECT_NEAR(out, f(104.3), 1e-9);
    EXPECT_NEAR(sa, fp(99) * 10, 1e-12);  // slopes scaled in place
    EXPECT_DOUBLE_EQ(func(1, 2, 3, 4, 5, 2.0), 1 + 4 + 12 + 32 + 80);
    // Ideal-gas enthalpies: zero-reference offsets at 273.16 K and cp(25 C) of
    // 33.6 (H2O) and 37.1 (CO2) J/(mol K) (published ideal-gas heat capacities).
    double hh, hc, hh2, hc2;
    enth_ft(hh, hc, 273.16);
    EXPECT_DOUBLE_EQ(hh, 42785.21984);
    EXPECT_DOUBLE_EQ(hc, 21390.0);
    enth_ft(hh, hc, 298.15);
    enth_ft(hh2, hc2, 298.16);
    EXPECT_NEAR((hh2 - hh) / 0.01, 33.58, 0.5);
    EXPECT_NEAR((hc2 - hc) / 0.01, 37.12, 0.5);
}

// The table to which the shipped databases' CO2(g) is fitted
// (tools/co2_solubility_targets.dat) is the flow's solubility as it stands:
// a change of the flow's model calls for a new table and a new fit.
TEST(MutualSolubility, FitTargetsOfTheDatabasesAreTheFlowsSolubility) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/tools/co2_solubility_targets.dat");
    ASSERT_TRUE(in) << "tools/co2_solubility_targets.dat";
    static const Co2Table none;
    int points = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        double T, P, m, xl, yg, phi, psat;
        ASSERT_TRUE(f >> T >> P >> m >> xl >> yg >> phi >> psat) << line;
        SolubilityOut o;
        pvtcx(none, 0, T, P * 1e5, xs_of(m), o);
        double ps = 0;
        ASSERT_TRUE(sat(T, ps));
        EXPECT_NEAR(o.xl, xl, 1e-8 * xl) << line;
        EXPECT_NEAR(o.yg, yg, 1e-8 * yg) << line;
        EXPECT_NEAR(o.fuga, phi, 1e-8 * phi) << line;
        EXPECT_NEAR(ps / 1e5, psat, 1e-8 * psat) << line;
        ++points;
    }
    EXPECT_GT(points, 500);
}
