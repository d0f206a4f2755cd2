// Speciation of waters by constraints on hand-built chemical systems, checked
// against closed forms and published equilibria.
#include <gtest/gtest.h>

#include <cmath>

#include "../geochem/block_system.hpp"
#include "chem_setup/nrinit.hpp"
#include "chem_setup/waters.hpp"

namespace kx::chem_setup {
namespace {

using geochem::test::ChemSystem;

// sum of z c over every aqueous species of the solution
double charge_sum(const ChemSystem& s) {
    const auto& w = s.w;
    double q = 0.0;
    for (i64 j = 1; j <= w.n.npri; ++j)
        if (j != s.r.chin.ichemcons.nh2o()) q += s.r.chin.chemcons.z(j) * w.cp(j);
    for (i64 k = 1; k <= w.n.naqx; ++k) q += s.r.chin.chemcons.z(w.n.npri + k) * w.cs(k);
    return q;
}

double log_act(const ChemSystem& s, const std::string& name) {
    const i64 i = s.p(name);
    return std::log10(s.w.cp(i)) + s.w.glogp(i);
}

// Water with H+, OH- (log K of the shipped database at 25 C) and optionally
// the carbonate system and calcite, with log K of the common compilations at 25 C.
struct Water : ChemSystem {
    WaterConstraints c;
    explicit Water(bool carbonate) {
        primary("h2o", 0.0, 0.0);
        primary("h+", 1.0, 3.08);
        if (carbonate) {
            primary("ca+2", 2.0, 2.87);
            primary("hco3-", -1.0, 2.10);
        }
        complex("oh-", -1.0, 1.40, {{"h2o", 1.0}, {"h+", -1.0}}, 13.9951);
        if (carbonate) {
            complex("co2(aq)", 0.0, 0.0, {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -6.3447);
            complex("co3-2", -2.0, 2.81, {{"hco3-", 1.0}, {"h+", -1.0}}, 10.3288);
            mineral("calcite", {{"ca+2", 1.0}, {"hco3-", 1.0}, {"h+", -1.0}}, 1.8487);
            gas("co2(g)", {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -7.8136, false);
        }
        finish();
        c.resize(w.n.npri);
        c.icon(p("h2o")) = 1;
        c.ctot(p("h2o")) = 55.50929781;
    }
    bool solve(i64& iter) { return nrinit(r, 0, iter, w, c); }
};

TEST(Nrinit, PureWaterByChargeBalanceHasHalfTheLogKOfWater) {
    Water s(false);
    s.c.icon(s.p("h+")) = 4;
    s.w.cp(s.p("h+")) = 1e-5;
    i64 iter = 0;
    ASSERT_TRUE(s.solve(iter));
    EXPECT_NEAR(s.w.ph, 13.9951 / 2.0, 2e-4);   // pKw / 2, activity coefficients 1 at I = 1e-7
    EXPECT_NEAR(s.w.ph, 7.00, 0.005);
    EXPECT_NEAR(charge_sum(s) / s.w.cp(s.p("h+")), 0.0, 1e-8);
    EXPECT_NEAR(s.w.cp(s.p("h2o")), 1.0, 1e-6);   // the water amount of a kg of water
}

TEST(Nrinit, FixedActivityAndTotals) {
    Water s(true);
    s.c.icon(s.p("h+")) = 3;
    s.c.ctot(s.p("h+")) = 1e-7;
    s.c.icon(s.p("ca+2")) = 1;
    s.c.ctot(s.p("ca+2")) = 2e-3;
    s.c.icon(s.p("hco3-")) = 5;
    s.c.ctot(s.p("hco3-")) = 4e-3;
    i64 iter = 0;
    ASSERT_TRUE(s.solve(iter));
    EXPECT_NEAR(s.w.gamp(s.p("h+")) * s.w.cp(s.p("h+")), 1e-7, 1e-13);
    EXPECT_NEAR(s.w.ph, 7.0, 1e-7);
    EXPECT_NEAR(s.w.U2(s.p("ca+2")), 2e-3, 1e-12);
    EXPECT_NEAR(s.w.U2(s.p("hco3-")), 4e-3, 1e-12);
}

TEST(Nrinit, ChargeBalanceSpeciesMakesTheSolutionNeutral) {
    Water s(true);
    s.c.icon(s.p("ca+2")) = 1;
    s.c.ctot(s.p("ca+2")) = 1e-3;
    s.c.icon(s.p("hco3-")) = 4;   // bicarbonate balances the charge
    s.c.icon(s.p("h+")) = 3;
    s.c.ctot(s.p("h+")) = std::pow(10.0, -8.0);
    s.w.cp(s.p("hco3-")) = 1e-3;
    i64 iter = 0;
    ASSERT_TRUE(s.solve(iter));
    EXPECT_NEAR(charge_sum(s) / 2e-3, 0.0, 1e-9);
    // at pH 8 the carbonate is mostly bicarbonate, about twice the calcium
    EXPECT_GT(s.w.U2(s.p("hco3-")), 1.9e-3);
    EXPECT_LT(s.w.U2(s.p("hco3-")), 2.1e-3);
}

// Calcite with the atmosphere's CO2 (10^-3.5 bar) at 25 C: pH 8.3 and
// Ca 0.5 mmol/kg (Appelo and Postma, Geochemistry, groundwater and pollution,
// 2nd ed., section 5.2; Stumm and Morgan, Aquatic Chemistry, 3rd ed., ch. 4).
TEST(Nrinit, CalciteAtFixedCO2PressureReachesBothTargets) {
    Water s(true);
    s.c.icon(s.p("ca+2")) = 2;
    s.c.mineral(s.p("ca+2")) = 1;
    s.c.target(s.p("ca+2")) = 0.0;
    s.c.icon(s.p("hco3-")) = 2;
    s.c.gas(s.p("hco3-")) = 1;
    s.c.target(s.p("hco3-")) = -3.5;
    s.c.icon(s.p("h+")) = 4;
    i64 iter = 0;
    ASSERT_TRUE(s.solve(iter));
    const double si = log_act(s, "ca+2") + log_act(s, "hco3-") - log_act(s, "h+") - 1.8487;
    const double lp = log_act(s, "h+") + log_act(s, "hco3-") - std::log10(s.w.gamp(s.p("h2o"))) + 7.8136;
    EXPECT_NEAR(si, 0.0, 1e-8);
    EXPECT_NEAR(lp, -3.5, 1e-8);
    EXPECT_NEAR(s.w.si(1), 0.0, 1e-8);
    EXPECT_NEAR(std::log10(s.w.pgas(1)), -3.5, 1e-8);
    EXPECT_NEAR(s.w.ph, 8.3, 0.06);
    EXPECT_NEAR(s.w.U2(s.p("ca+2")) * 1e3, 0.5, 0.04);
    EXPECT_NEAR(charge_sum(s) / 1e-3, 0.0, 1e-8);
}

TEST(Nrinit, LimitOfOneIterationReportsWhetherItConverged) {
    Water s(false);
    s.c.icon(s.p("h+")) = 3;
    s.c.ctot(s.p("h+")) = 1e-7;
    s.w.cp(s.p("h+")) = 1e-7;
    s.r.chin.iconvergence(3) = 1;
    s.r.chin.convergence(3) = 1e-2;
    i64 iter = 0;
    EXPECT_TRUE(s.solve(iter));   // already at the target: converged on its only iteration
    EXPECT_EQ(iter, 1);
    s.w.cp(s.p("h+")) = 1e-3;
    EXPECT_FALSE(s.solve(iter));
    EXPECT_EQ(iter, 1);
}

TEST(Nrinit, SingularSystemIsAFailure) {
    Water s(true);
    s.c.icon(s.p("ca+2")) = 2;   // fixed by no mineral and no gas: a zero row
    s.c.icon(s.p("hco3-")) = 1;
    s.c.ctot(s.p("hco3-")) = 1e-3;
    s.c.icon(s.p("h+")) = 4;
    i64 iter = 0;
    EXPECT_FALSE(s.solve(iter));
    EXPECT_EQ(iter, 1);
}

TEST(Nrinit, StepLimitAndPositivityCap) {
    struct Case {
        i64 k;
        double lim;
    } cases[] = {{1, 0.75}, {2, 0.625}, {3, 0.5}, {80, 0.5}, {81, 0.5}, {159, 0.5}, {160, 1.0}, {240, 1.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(init_step_limit(c.k), c.lim) << c.k;

    Arr<double> dx(3);
    dx(1) = 3.0;
    dx(2) = -1.5;
    dx(3) = 0.3;
    EXPECT_DOUBLE_EQ(limit_init_step(dx, 3, 1), 3.0);
    EXPECT_DOUBLE_EQ(dx(1), 0.75);
    EXPECT_DOUBLE_EQ(dx(2), -0.375);
    EXPECT_DOUBLE_EQ(dx(3), 0.075);
    // from iteration 240 the limit allows a decrease of 150 %: capped at 90 %
    dx(1) = 0.1;
    dx(2) = -1.5;
    dx(3) = -1.0;
    limit_init_step(dx, 3, 240);
    EXPECT_DOUBLE_EQ(dx(1), 0.1);
    EXPECT_DOUBLE_EQ(dx(2), -0.9);
    EXPECT_DOUBLE_EQ(dx(3), -0.9);
}

TEST(Waters, TypeZeroConversions) {
    i64 icon = 0;
    double guess = 7.0, ctot = 7.0;
    ASSERT_TRUE(convert_type0("h+", 1.008, icon, guess, ctot));
    EXPECT_EQ(icon, 3);
    EXPECT_NEAR(ctot, 1e-7, 1e-20);
    EXPECT_NEAR(guess, 1e-7, 1e-20);

    icon = 0;
    guess = 40.0;
    ctot = 40.0;
    ASSERT_TRUE(convert_type0("ca+2", 40.0, icon, guess, ctot));
    EXPECT_EQ(icon, 1);
    EXPECT_DOUBLE_EQ(ctot, 0.001);
    EXPECT_DOUBLE_EQ(guess, 0.001);

    icon = 0;
    ctot = 40.0;
    EXPECT_FALSE(convert_type0("x+", 0.0, icon, guess, ctot));
    EXPECT_EQ(icon, 0);
    EXPECT_DOUBLE_EQ(ctot, 40.0);
}

// Saturation pressure of water: 4.7617 bar at 150 C (IAPWS-IF97).
TEST(Waters, PressureOfAWater) {
    ChemSystem s;
    double ps = 0.0;
    EXPECT_NEAR(water_pressure(s.r, 150.0, 1.0, ps), 4.7617, 0.01);
    EXPECT_NEAR(ps, 4.7617, 0.01);
    EXPECT_DOUBLE_EQ(water_pressure(s.r, 150.0, 10.0, ps), 10.0);   // above Psat it stays
    EXPECT_DOUBLE_EQ(water_pressure(s.r, 25.0, 0.0, ps), 1.0);      // P <= 0 is 1 bar
    EXPECT_DOUBLE_EQ(ps, 1.0);
    EXPECT_DOUBLE_EQ(water_pressure(s.r, 0.5, 2.0, ps), 2.0);       // below 1 C no steam table is asked
    EXPECT_NEAR(water_pressure(s.r, 360.0, 100.0, ps), 186.66, 0.5);  // 18.666 MPa at 360 C
}

}  // namespace
}  // namespace kx::chem_setup
