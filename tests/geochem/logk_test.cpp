// log K at block conditions: the temperature function against van 't Hoff,
// the enthalpy against central differences, the pressure correction against
// dV dP/(ln10 R T), clamping, windows and the reaction-heat switch.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_system.hpp"
#include "geochem/activity.hpp"
#include "geochem/logk.hpp"

namespace kx {
namespace {

using namespace testsys;
constexpr double RLN10 = 8.3144 * 2.302585092994046;   // J/mol/K, with the gas constant used throughout

struct Fixture {
    kx::Run r;
    geochem::Workspace w;
    Fixture() {
        build(r);
        w = solution(r, 0.1, 0.1, 1e-7, 1e-3);
    }
    void at(double tc, double p = 1.0, double ps = 1.0) {
        w.tc = tc;
        w.tk = tc + 273.15;
        w.p = p;
        geochem::assign(r, w, ps);
        psat = ps;
    }
    double psat = 1.0;
};

TEST(Assign, ConstantEnthalpyReactionFollowsVantHoff) {
    // log K(T) = log K(298.15) - dH/(R ln10) (1/T - 1/298.15), written as c2 + c4/T.
    Fixture f;
    const double dh = -12000.0, lk25 = 1.58;
    auto& c = f.r.chin.chemnode.min_logk;
    for (i64 j = 1; j <= 6; ++j) c(1, j) = 0.0;
    c(1, 2) = lk25 + dh / (RLN10 * 298.15);
    c(1, 4) = -dh / RLN10;
    f.r.drv.mop_react.mopr[12] = 1;
    for (const double t : {0.0, 25.0, 90.0, 250.0}) {
        f.at(t);
        const double T = t + 273.15;
        EXPECT_NEAR(f.w.logk_min(1), lk25 - dh / RLN10 * (1.0 / T - 1.0 / 298.15), 1e-12) << t;
        EXPECT_NEAR(f.w.dh_min(1) / dh, 1.0, 1e-12) << t;
    }
}

TEST(Assign, EnthalpyOfTheSixTermFunctionAgainstCentralDifferences) {
    Fixture f;
    // coefficients of the size a database fit gives (calcite-like)
    const double cf[] = {-0.4, -150.0, -0.07, 5200.0, -1.2e5, 2.0e-5};
    for (const i64 k : {OH, CO2AQ}) {
        for (i64 j = 1; j <= 6; ++j) f.r.chin.chemnode.aq_logk(k, j) = cf[j - 1] * (k == OH ? 1.0 : 0.5);
    }
    f.r.drv.mop_react.mopr[12] = 2;
    for (const double t : {5.0, 60.0, 180.0}) {
        const double h = 0.01;
        f.at(t + h);
        const double up = f.w.logk_aq(CO2AQ);
        f.at(t - h);
        const double dn = f.w.logk_aq(CO2AQ);
        f.at(t);
        const double T = t + 273.15;
        const double vh = 19.14461349718969 * T * T * (up - dn) / (2.0 * h);
        EXPECT_NEAR(f.w.dh_aq(CO2AQ) / vh, 1.0, 1e-7) << t;
        // log K itself: c1 ln T + c2 + c3 T + c4/T + c5/T^2 + c6 T^2
        const double* c = cf;
        const double lk = c[0] * std::log(T) + c[1] + c[2] * T + c[3] / T + c[4] / (T * T) + c[5] * T * T;
        EXPECT_NEAR(f.w.logk_aq(OH), lk, 1e-10) << t;
    }
}

TEST(Assign, PressureCorrectionIsMinusDvDpOverLn10RT) {
    Fixture f;
    auto& v = f.r.chin.chemnode.gas_vol;
    // dV = w1 + w2 T + w3 T^2 + w4/T + w5/T^2 (cm3/mol)
    const double w[] = {-25.0, 0.05, -1e-4, 800.0, -2e4};
    for (i64 j = 1; j <= 5; ++j) v(1, j) = w[j - 1];
    for (const double t : {25.0, 150.0}) {
        const double T = t + 273.15;
        const double dv = w[0] + w[1] * T + w[2] * T * T + w[3] / T + w[4] / (T * T);
        f.at(t, 200.0, 5.0);
        const double hi = f.w.logk_gas(1);
        f.at(t, 100.0, 5.0);
        const double lo = f.w.logk_gas(1);
        f.at(t, 5.0, 5.0);
        const double base = f.w.logk_gas(1);
        EXPECT_NEAR((hi - lo) / 100.0, -dv / (std::log(10.0) * 83.14462618 * T), 1e-6 * std::fabs(dv / T));
        EXPECT_EQ(base, -7.82);   // P = Ps: no correction
    }
    // without the constant term the correction is off
    v(1, 1) = 0.0;
    f.at(25.0, 200.0, 1.0);
    EXPECT_EQ(f.w.logk_gas(1), -7.82);
}

TEST(Assign, HotBlockClampsLogKButNotTheActivityParameters) {
    Fixture f;
    f.r.chin.chemnode.min_logk(1, 3) = 0.01;   // c3 T
    f.at(300.0);
    const double top = f.w.logk_min(1);
    f.at(350.0);
    EXPECT_EQ(f.w.logk_min(1), top);
    double A, B, bn, bi;
    geochem::hkfpar(f.r, 350.0, 623.15, A, B, bn, bi);
    EXPECT_EQ(f.w.A, A);
    EXPECT_EQ(f.w.B, B);
    EXPECT_EQ(f.w.bnacl, bn);
}

TEST(Assign, ReactionHeatSwitchAndSupersaturationWindows) {
    Fixture f;
    f.r.chin.chemnode.aq_logk(NACL, 4) = -500.0;
    f.r.chin.chemnode.min_logk(1, 4) = -500.0;
    f.r.chin.chemnode.min_logk(2, 4) = -500.0;
    f.r.drv.mop_react.mopr[12] = 1;
    f.at(40.0);
    EXPECT_EQ(f.w.dh_aq(NACL), 0.0);
    EXPECT_NE(f.w.dh_min(1), 0.0);
    EXPECT_NE(f.w.dh_kin(1), 0.0);
    f.r.drv.mop_react.mopr[12] = 0;
    f.at(40.0);
    EXPECT_EQ(f.w.dh_min(1), 0.0);

    struct Case {
        double w0, ta, tb, t, expect;
    };
    const Case cases[] = {
        {0.5, 0.0, 80.0, 60.0, 0.5},                 // no first temperature: constant
        {0.5, 20.0, 0.0, 60.0, 0.5},                 // no second temperature: constant
        {0.5, 20.0, 80.0, 10.0, 0.5},                // below the first
        {0.5, 20.0, 80.0, 80.0, 0.5 * std::exp(-4.61)},   // 1 % at the second
        {0.5, 20.0, 80.0, 50.0, 0.5 * std::exp(-2.305)},
    };
    for (const Case& c : cases) EXPECT_NEAR(geochem::supersat_window(c.w0, c.ta, c.tb, c.t), c.expect, 1e-15);
    EXPECT_NEAR(std::exp(-4.61), 0.01, 1e-4);

    auto& pk = f.r.chin.preckin;
    pk.logomega_eq(1) = 0.3; pk.sst1(1) = 20.0; pk.sst2(1) = 80.0;
    pk.logomega(1) = 0.2;   // kinetic mineral 1 = mineral 2
    f.at(80.0);
    EXPECT_NEAR(f.w.siwin(1), 0.3 * std::exp(-4.61), 1e-15);
    EXPECT_EQ(f.w.siwin_kin(1), 0.2);
}

TEST(Fak, SixthTermWithoutUseIsNoNaN) {
    const double c[] = {1.0, 2.0, 3.0, 4.0, 5.0, 0.0};
    EXPECT_EQ(geochem::fak(c, 1.0, 1.0, 1.0, 0.0), 3.0 + 2.0 + 1.0 + 4.0);
    const double d[] = {0.0, 0.0, 0.0, 0.0, 0.0, 2.0};
    EXPECT_EQ(geochem::fak(d, 300.0, std::log(300.0), 1.0 / 300.0, 1.0 / 90000.0), 2.0 * 90000.0);
}

}  // namespace
}  // namespace kx
