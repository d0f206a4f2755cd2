// The block solver on closed-form chemical systems: pure water, CO2 at a
// fixed pressure, calcite dissolution to saturation, a kinetic calcite step
// at two temperatures and a constant-capacitance surface.
#include <gtest/gtest.h>

#include <cmath>

#include "block_system.hpp"

using namespace kx;
using namespace kx::geochem;
using namespace kx::geochem::test;

namespace {

constexpr double F = 96485.0, R = 8.3144;

// h2o, h+, and (optionally) the carbonate system and calcium.
void water(ChemSystem& s) {
    s.primary("h2o", 0.0, 0.0);
    s.primary("h+", 1.0, 9.0);
}
void carbonate(ChemSystem& s, bool calcium) {
    water(s);
    if (calcium) s.primary("ca+2", 2.0, 6.0);
    s.primary("hco3-", -1.0, 4.0);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.complex("co2(aq)", 0.0, 0.0, {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -6.35);
    s.complex("co3-2", -2.0, 4.5, {{"hco3-", 1.0}, {"h+", -1.0}}, 10.33);
}
const Slots CALCITE = {{"ca+2", 1.0}, {"hco3-", 1.0}, {"h+", -1.0}};

}  // namespace

TEST(Newtoneq, PureWaterIsNeutral) {
    ChemSystem s;
    water(s);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.finish();
    EXPECT_EQ(s.solve(), 0);
    EXPECT_NEAR(s.w.ph, 14.0 / 2.0, 1e-6);
}

TEST(Newtoneq, FixedCo2PressureGivesTheOpenSystemPh) {
    // CO2(g) + H2O = H+ + HCO3-: a(H+)^2 = K_H K1 P when H+ balances HCO3-.
    const double logkh = -1.47, logk1 = -6.35, p = 0.1;
    ChemSystem s;
    carbonate(s, false);
    s.gas("co2(g)", {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, logkh + logk1, true);
    s.finish();
    s.w.pgas(1) = p;
    s.w.sg2 = 0.5;
    s.w.sl = 0.5;
    s.w.CG = 1.0;
    EXPECT_EQ(s.solve(), 0);
    EXPECT_NEAR(s.w.ph, -0.5 * (logkh + logk1 + std::log10(p)), 1e-4);
    EXPECT_LT(std::abs(s.w.gas_res(1)), 1e-5);
    // the gas phase gave up the carbon now dissolved: aqueous plus gas is the total
    EXPECT_LT(s.w.cmg(1), 0.0);
    EXPECT_NEAR(s.w.U2(s.p("hco3-")), -s.w.cmg(1), 1e-11);
    EXPECT_NEAR(s.w.U2(s.p("h+")), -s.w.cmg(1), 1e-11);
}

TEST(Newtoneq, CalciteDissolvesToSaturationConservingCalciumAndCarbon) {
    ChemSystem s;
    carbonate(s, true);
    s.mineral("calcite", CALCITE, 1.85);
    s.finish();
    s.r.chs.vmineral.amount(1, 1) = s.r.chs.vmineral.step_amount(1, 1) = 1.0;
    EXPECT_EQ(s.solve(), 0);
    EXPECT_LE(std::abs(s.w.si(1)), s.w.tolmin(1));
    ASSERT_LT(s.w.dmin(1), 0.0);
    const double dissolved = -s.w.dmin(1);
    // within the mass-balance tolerance (1e-11)
    EXPECT_NEAR(s.w.U2(s.p("ca+2")), dissolved, 2e-11);
    EXPECT_NEAR(s.w.U2(s.p("hco3-")), dissolved, 2e-11);
    EXPECT_NEAR(s.w.U2(s.p("h+")), -dissolved, 2e-11);
    EXPECT_GT(s.w.ph, 9.0);   // calcite water is alkaline
}

TEST(Newtoneq, KineticCalciteStepFollowsTheRateLawAtTwoTemperatures) {
    const double k25 = 1.5e-6, ea = 23.5, area = 1e-3, dt = 1000.0;
    for (double tc : {25.0, 75.0}) {
        ChemSystem s;
        carbonate(s, true);
        s.kinetic("calcite", CALCITE, 1.85, k25, ea);
        s.finish(tc);
        s.r.drv.dtdm.deltex = dt;
        s.w.area_kin(1) = area;
        s.w.kin_start(1) = 1.0;
        EXPECT_EQ(s.solve(), 0) << tc;
        const double tk = tc + 273.15;
        const double k = k25 * std::exp(-ea / 0.0083144 * (1.0 / tk - 1.0 / 298.15));
        const double omega = std::pow(10.0, s.r.chs.min_si(1, 1));
        EXPECT_LT(omega, 1e-3);
        EXPECT_NEAR(s.w.rate(1), k * area * (1.0 - omega), 1e-12 * k * area) << tc;
        // what dissolved in the step is the rate integrated over the step
        const double ca = s.w.U2(s.p("ca+2"));
        EXPECT_NEAR(ca, dt * s.w.rate(1) * s.w.Xh2o, 1e-9 * ca) << tc;
        EXPECT_NEAR(s.w.U2(s.p("hco3-")), ca, 1e-9 * ca) << tc;
    }
}

TEST(Newtoneq, ConstantCapacitanceSurfaceHasPsiEqualSigmaOverC) {
    const double cap = 1.2, area = 60.0;
    ChemSystem s;
    water(s);
    s.primary("na+", 1.0, 4.0);
    s.primary("cl-", -1.0, 3.0);
    s.primary("xoh", 0.0, 0.0, 3);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.surface_complex("xoh2+", 1.0, {{"xoh", 1.0}, {"h+", 1.0}}, -7.29);
    s.surface_complex("xo-", -1.0, {{"xoh", 1.0}, {"h+", -1.0}}, 8.93);
    auto& c = s.r.chs;
    c.iadpoint.nsurf = 1;
    c.iadpoint.surf_of_psurf(1) = 1;
    c.iadpoint.model(1) = 1;
    s.r.chin.adsnode.capacitance(1) = cap;
    s.finish();
    s.w.nsurf = 1;
    s.w.surf_list(1) = 1;
    s.w.complex_pos(1) = s.w.complex_pos(2) = 1;
    s.w.area(1) = area;
    s.w.psi(1) = -0.1;
    s.total("na+", 0.01);
    s.total("cl-", 0.01);
    s.total("h+", 2e-4);
    s.total("xoh", 2e-3);
    s.w.cp(s.p("xoh")) = 1e-3;
    EXPECT_EQ(s.solve(), 0);
    const double psi = -s.w.psi(1) * R * s.w.tk / F;
    const double sigma = F * (s.w.cads(1) - s.w.cads(2)) / area;
    EXPECT_GT(std::abs(sigma), 1e-4);
    EXPECT_NEAR(psi, sigma / cap, 1e-6);
}
