// The reaction sources handed to the flow: the mineral CO2 and water terms,
// the CO2 and water sources of each source option, the sources a block
// carries into the next sequential iteration, and the wetted-area factor of
// the reactive surface.
#include <gtest/gtest.h>

#include "calcite_system.hpp"
#include "chem_step_fixture.hpp"
#include "coupling/reaction_source.hpp"
#include "coupling/state.hpp"

using namespace kx;
using namespace kx::coupling;

TEST(ReactionSource, MineralGasAndWaterTerms) {
    // mineral 1: an equilibrium mineral with a water slot; mineral 2: kinetic
    // calcite with one carbonate slot (species 4)
    Arr2<i64> slots(2, 46, 0);
    Arr2<double> nu(2, 45, 0.0);
    slots(1, 1) = 2;
    slots(1, 2) = 1;   // water
    slots(1, 3) = 3;
    nu(1, 1) = 1.0;
    nu(1, 2) = 1.0;
    slots(2, 1) = 2;
    slots(2, 2) = 3;
    slots(2, 3) = 4;
    nu(2, 1) = 1.0;
    nu(2, 2) = 1.0;
    const MineralTables t{&slots, &nu};
    Arr<double> dmin(1, 0.0), rate(1, 0.0);
    double g = 0, w = 0;
    rate(1) = 1e-9;   // dissolving calcite, mol per kg water per second
    gash2o_reactionsource(1000.0, 0.2, 1, 1, t, 4, 1, dmin, rate, 44.0, g, w);
    EXPECT_NEAR(g, 8.8e-6, 1e-18);
    EXPECT_EQ(w, 0.0);
    rate(1) = 0.0;
    dmin(1) = 1e-4;   // the equilibrium mineral precipitates and takes water out
    gash2o_reactionsource(1000.0, 0.2, 1, 1, t, 4, 1, dmin, rate, 44.0, g, w);
    EXPECT_EQ(g, 0.0);
    EXPECT_NEAR(w, -1e-4 * 0.2 * 18.015, 1e-18);
    double w2 = 0.0;
    h2o_reactionsource(1000.0, 0.2, 1, 1, t, 1, dmin, rate, w2);
    EXPECT_EQ(w2, w);
}

namespace {
struct Sourced : calcite::System {
    explicit Sourced(i64 nb) : calcite::System(nb) {
        r.chin.convergence(3) = 1e-11;
        r.chin.convergence(5) = 1e-13;
        r.drv.nn.nel = nb;
        size_coupling(r, 6, 0);
        r.cpl.co2m_flumu = 1;
        r.chs.co2_gene = calcite::HCO3;
        r.chs.solidco2.resize(nb, 0.0);
    }
};
}  // namespace

TEST(ReactionSource, CarbonAndWaterSourcesOfEachOption) {
    for (i64 opt : {0, 1, 2, 3}) {
        Sourced s(8);
        s.r.cpl.ico2[1] = opt;
        for (i64 n = 1; n <= 8; ++n) s.r.cpl.reacth2o(n) = 0.5;   // left by the flow-to-chemistry transfer
        std::vector<double> c0(9);
        for (i64 n = 1; n <= 8; ++n) c0[n] = s.r.chs.chemgrid.ut(n, calcite::HCO3);
        ChemWorkspaces ws;
        const auto tot = chemistry_loop(s.r, 8, ws, calcite::System::conditions);
        ASSERT_EQ(tot.failures, 0);
        solid_co2(s.r);
        for (i64 n = 1; n <= 8; ++n) {
            const auto& g = s.r.chs.chemgrid;
            const double dissolved = calcite::kCalcite0 - s.r.chs.vmineral.amount(n, 1);   // mol/L medium
            ASSERT_GT(dissolved, 0.0);
            // the carbon of the calcite dissolved, kg CO2 per m3: as the
            // solution gained it (options 1, 2), or as the minerals gave it (3)
            const double from_minerals = 44.0 * dissolved;
            const double want = opt == 0   ? 0.0
                                : opt == 3 ? from_minerals
                                           : 44.0 * (g.ut(n, calcite::HCO3) - c0[n]) * calcite::kPhi;
            EXPECT_NEAR(s.r.cpl.reactco2(n), want, 1e-9 * want) << opt << " " << n;
            if (opt > 0) {
                EXPECT_NEAR(s.r.cpl.reactco2(n), from_minerals, 1e-6 * from_minerals) << opt;
            }
            // the minerals lost that CO2 in every option, at 44.0098 g/mol
            EXPECT_NEAR(s.r.chs.solidco2(n), -44.0098 * dissolved, 1e-12 * 44.0098 * dissolved) << opt;
            // water: none (options 0, 1); the water the reactions gave, none for
            // calcite, whatever the speciation does to the free water (2); the
            // minerals' water, none for calcite, on top of the transfer's (3)
            const double wwant = opt == 3 ? 0.5 : 0.0;
            EXPECT_NEAR(s.r.cpl.reacth2o(n), wwant, 1e-9) << opt;
        }
    }
}

TEST(ReactionSource, SecondPassFromTotalsCarryingTheSourcesFindsTheFirstPassState) {
    Sourced s(6);
    s.r.chin.iconvergence(2) = 5;   // iterative scheme: sources for the next pass
    auto& g = s.r.chs.chemgrid;
    auto totals = [&] {
        std::vector<double> v;
        for (i64 n = 1; n <= 6; ++n)
            for (i64 i = 1; i <= 6; ++i) v.push_back(g.ut(n, i));
        return v;
    };
    const std::vector<double> ut0 = totals();
    ChemWorkspaces ws;
    chemistry_loop(s.r, 6, ws, calcite::System::conditions);
    const std::vector<double> ut1 = totals();
    std::vector<double> calcite1(7);
    for (i64 n = 1; n <= 6; ++n) {
        calcite1[n] = s.r.chs.vmineral.amount(n, 1);
        // the kinetic source of the pass: the calcium the calcite gave, per litre of liquid
        const double dissolved = calcite::kCalcite0 - calcite1[n];
        const double xh2o = g.ut(n, calcite::CA) / g.ttot(n, calcite::CA);
        EXPECT_NEAR(g.rsource(n, calcite::CA) * calcite::kPhi * xh2o, dissolved, 1e-10 * dissolved);
        EXPECT_EQ(g.rsource(n, calcite::NA), 0.0);
    }
    // no flow: transport returns the start totals plus the sources of the pass;
    // taken out again, the solve starts from the same totals as the first
    s.r.flw.iteration[2] = 2;
    for (i64 n = 1; n <= 6; ++n)
        for (i64 i = 1; i <= 6; ++i) g.ut(n, i) = ut0[static_cast<std::size_t>((n - 1) * 6 + i - 1)] + g.rsource(n, i);
    chemistry_loop(s.r, 6, ws, calcite::System::conditions);
    const std::vector<double> ut2 = totals();
    // the same dissolution; it differs only by the surface area, which follows
    // the amount left after the first pass (a relative 2e-5 here)
    for (i64 n = 1; n <= 6; ++n) {
        const double d1 = calcite::kCalcite0 - calcite1[n], d2 = calcite::kCalcite0 - s.r.chs.vmineral.amount(n, 1);
        EXPECT_NEAR(d2, d1, 1e-4 * d1) << n;
        for (i64 i : {calcite::CA, calcite::HCO3}) {
            const auto j = static_cast<std::size_t>((n - 1) * 6 + i - 1);
            EXPECT_NEAR(ut2[j] - ut0[j], ut1[j] - ut0[j], 1e-4 * (ut1[j] - ut0[j])) << n << " " << i;
        }
    }
}

TEST(ReactionSource, WettedAreaFactorScalesTheReactiveSurface) {
    // half saturated; an area factor of 0.25 (below S_l) makes the reacting
    // surface a_r / (phi S_l) of the pore surface per water: half of 1 / phi
    double area[2];
    for (int k = 0; k < 2; ++k) {
        Sourced s(1);
        ChemWorkspaces ws;
        auto cond = [k](i64 n, BlockConditions& c) {
            calcite::System::conditions(n, c);
            c.sl = 0.5;
            c.phisl = 0.5 * c.phi;
            c.afactor = k == 0 ? 0.0 : 0.25;
        };
        chemistry_loop(s.r, 1, ws, cond);
        area[k] = s.r.cpl.minkin4(1, 1, 2);
    }
    EXPECT_GT(area[0], 0.0);
    EXPECT_NEAR(area[1] / area[0], 0.5, 1e-14);
}

// Calcite written with a water slot releases one water per calcite
// dissolved; under source option 3 the flow's water source is that water,
// 18.015 g per mole of calcite, and the solid phase loses 44.0098 g of CO2 per
// mole, once per step however many sequential iterations the step makes.
TEST(ReactionSource, MineralWaterOfAStepIsCountedOnceOverItsPasses) {
    double water[2] = {0.0, 0.0}, solid[2] = {0.0, 0.0};
    const i64 passes[2] = {1, 3};
    for (int k = 0; k < 2; ++k) {
        test::ChemStep s;
        s.passes = passes[k];
        s.g.pri = {"h2o", "h+", "ca+2", "hco3-", "na+", "cl-"};
        s.system = [](kx::Run& r, i64 nel) {
            calcite::build(r, nel);
            r.chin.convergence(3) = 1e-11;
            r.chin.convergence(5) = 1e-13;
            calcite::react(r.chin.chemnode.min_stq, r.chin.ichemnode.min, 1,
                           {{calcite::CA, 1.0}, {calcite::HCO3, 1.0}, {calcite::H, -1.0}, {calcite::H2O, 1.0}});
            r.chin.ico2(1) = 3;
            r.chs.co2_gene = calcite::HCO3;
        };
        s.build();
        s.step();
        kx::Run& r = s.r();
        const double dissolved = calcite::kCalcite0 - r.chs.vmineral.amount(1, 1);   // mol/L medium
        ASSERT_GT(dissolved, 0.0);
        // mol/L medium x 18.015 g/mol = kg per m3 of medium
        EXPECT_NEAR(r.cpl.reacth2o(1), 18.015 * dissolved, 1e-3 * 18.015 * dissolved) << passes[k];
        // and the solid phase lost the calcite's CO2, 44.0098 g per mole, once
        EXPECT_NEAR(r.chs.solidco2(1), -44.0098 * dissolved, 1e-9 * 44.0098 * dissolved) << passes[k];
        water[k] = r.cpl.reacth2o(1);
        solid[k] = r.chs.solidco2(1);
    }
    EXPECT_NEAR(water[1], water[0], 1e-3 * water[0]);
    EXPECT_NEAR(solid[1], solid[0], 1e-3 * std::fabs(solid[0]));
}

// A supersaturated kinetic mineral with a grain radius scales its grain
// count once per step; a step of three sequential iterations ends with the
// count of a one-pass step, not with the scaling applied three times.
TEST(ReactionSource, GrainCountOfAStepIsScaledOnceOverItsPasses) {
    double grains[2] = {0.0, 0.0};
    const i64 passes[2] = {1, 3};
    const double start = 1e9;
    for (int k = 0; k < 2; ++k) {
        test::ChemStep s;
        s.passes = passes[k];
        s.g.pri = {"h2o", "h+", "ca+2", "hco3-", "na+", "cl-"};
        s.system = [](kx::Run& r, i64 nel) {
            calcite::build(r, nel);
            r.chin.convergence(3) = 1e-11;
            r.chin.convergence(5) = 1e-13;
            for (i64 n = 1; n <= nel; ++n) {   // calcium-rich water: calcite supersaturated
                auto& g = r.chs.chemgrid;
                g.ut(n, calcite::CA) = 0.02;
                g.ut(n, calcite::HCO3) = 0.06;
                g.ut(n, calcite::H) = 0.02;
            }
        };
        s.build();
        kx::Run& r = s.r();
        for (i64 n = 1; n <= s.g.nel; ++n) {
            r.chs.kincons2.radius(n, 1) = 1e-4;
            r.chs.kincons2.radius3(n, 1) = 1e-12;
            r.chs.kincons2.grain_count(n, 1) = start;
        }
        s.step();
        ASSERT_GT(r.chs.kincons2.omega(1, 1), 1.0) << passes[k];
        grains[k] = r.chs.kincons2.grain_count(1, 1);
        EXPECT_LT(grains[k], start) << passes[k];
        EXPECT_GT(grains[k], 1.0) << passes[k];
    }
    EXPECT_NEAR(grains[1], grains[0], 1e-5 * grains[0]);   // the passes differ in their last digits
}
