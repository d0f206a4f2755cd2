// Speciation of one water from its input constraints, and where the result
// goes: the blocks of an initial water (by zone index and by rock name) and
// the row of an injection water.
#include <gtest/gtest.h>

#include <cmath>

#include "../geochem/block_system.hpp"
#include "chem_setup/waters.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {
namespace {

using geochem::test::ChemSystem;

// Water with Na+, Cl-, H+ and OH-; log K in the database tables.
struct Brine : ChemSystem {
    i64 h2o, h, na, cl;
    explicit Brine(i64 nblocks = 1) {
        h2o = primary("h2o", 0.0, 0.0);
        h = primary("h+", 1.0, 3.08);
        na = primary("na+", 1.0, 1.91);
        cl = primary("cl-", -1.0, 1.81);
        complex("oh-", -1.0, 1.40, {{"h2o", 1.0}, {"h+", -1.0}}, 13.9951);
        finish();
        logk_in_tables();
        auto& ci = r.chin;
        size_chem_state(r, nblocks);
        r.flw.transpor1 = nblocks;
        ci.transport.resize(nblocks, 11);
        r.drv.e2.resize(nblocks, 1);
    }
    WaterInput input(double na_tot, double water_tot) const {
        WaterInput in;
        in.c.resize(w.n.npri);
        in.guess.resize(w.n.npri, 1e-3);
        in.c.icon(h2o) = 1;
        in.c.ctot(h2o) = water_tot;
        in.guess(h2o) = 1.0;
        in.c.icon(h) = 3;
        in.c.ctot(h) = 1e-7;
        in.guess(h) = 1e-7;
        in.c.icon(na) = 1;
        in.c.ctot(na) = na_tot;
        in.c.icon(cl) = 4;
        return in;
    }
};

TEST(Waters, TotalsAreRelativeToTheTotalGivenForWater) {
    Brine s;
    WaterInput in = s.input(0.02, 2.0);
    i64 iter = 0;
    ASSERT_TRUE(speciate_water(s.r, in, s.w, iter));
    EXPECT_DOUBLE_EQ(in.c.ctot(s.na), 0.01);                 // halved
    EXPECT_DOUBLE_EQ(in.c.ctot(s.h2o), 55.50929781);
    EXPECT_NEAR(s.w.U2(s.na), 0.01, 1e-14);
    EXPECT_NEAR(in.c.ctot(s.cl), s.w.U2(s.cl), 0.0);         // a balanced species takes the computed total
    EXPECT_NEAR(in.c.ctot(s.cl), 0.01, 1e-8);                // Cl balances Na at pH 7

    WaterInput bad = s.input(0.02, 0.0);
    EXPECT_THROW(speciate_water(s.r, bad, s.w, iter), RunStop);
}

// Blocks: 1 ROCK1 index 2, 2 ROCK2 index 0, 3 ROCK1 index 2, 4 ROCK1 index 1, 5 ROCK1 index 7.
TEST(Waters, InitialWatersByIndexAndByRockNameDoNotDependOnBlockOrder) {
    Brine s(5);
    auto& g = s.r.drv;
    g.soch[1] = "ROCK1";
    g.soch[2] = "ROCK2";
    const i64 mat[] = {1, 2, 1, 1, 1}, idx[] = {2, 0, 2, 1, 7};
    for (i64 n = 1; n <= 5; ++n) {
        g.e2(n) = mat[n - 1];
        s.r.chin.transport(n, 1) = idx[n - 1];
    }
    i64 iter = 0;
    WaterInput w1 = s.input(0.01, 1.0);
    ASSERT_TRUE(speciate_water(s.r, w1, s.w, iter));
    store_initial_water(s.r, 1, w1, s.w);
    WaterInput w2 = s.input(0.5, 1.0);
    w2.number = -1;
    w2.rock = "ROCK2";
    ASSERT_TRUE(speciate_water(s.r, w2, s.w, iter));
    const double na2 = s.w.cp(s.na), ph2 = s.w.ph;
    store_initial_water(s.r, 2, w2, s.w);

    const auto& cg = s.r.chs.chemgrid;
    const double want[] = {0.5, 0.5, 0.5, 0.01, 0.0};   // total Na of each block
    for (i64 n = 1; n <= 5; ++n) {
        EXPECT_NEAR(cg.ttot(n, s.na), want[n - 1], 1e-13) << n;
        EXPECT_NEAR(cg.ut(n, s.na), want[n - 1], 1e-13) << n;   // 1 kg water per litre
    }
    EXPECT_EQ(s.r.chin.transport(2, 1), 2);   // matched by rock: takes the water's running number
    EXPECT_EQ(s.r.chin.transport(1, 1), 2);
    EXPECT_EQ(s.r.chin.transport(4, 1), 1);
    for (i64 n : {1, 2, 3}) {
        EXPECT_DOUBLE_EQ(cg.conc(n, s.na), na2) << n;
        EXPECT_DOUBLE_EQ(cg.ph(n), ph2) << n;
        EXPECT_EQ(cg.conc(n, s.h2o), 55.50929781) << n;
        EXPECT_EQ(s.r.chs.tot_solid_aq.type(n, s.cl), 4) << n;
        EXPECT_GT(s.r.chs.ion_str2(n), 0.49) << n;
        EXPECT_DOUBLE_EQ(s.r.chs.prevconc.conc(n, 5), cg.conc(n, 5)) << n;   // OH-
    }
    // a block that no water reaches keeps zeros
    EXPECT_EQ(cg.conc(5, s.na), 0.0);
    EXPECT_EQ(cg.ph(5), 0.0);
    EXPECT_EQ(s.r.chs.water_activity.aw(5), 0.0);
}

TEST(Waters, InjectionWaterFillsItsRowOfInputOrder) {
    Brine s;
    WaterInput in = s.input(0.3, 1.0);
    in.number = 9;
    i64 iter = 0;
    ASSERT_TRUE(speciate_water(s.r, in, s.w, iter));
    store_injection_water(s.r, 3, s.w);
    EXPECT_NEAR(s.r.chs.chemgrid.inject(3, s.na), 0.3, 1e-14);
    EXPECT_NEAR(s.r.chs.chemgrid.inject(3, s.cl), s.w.U2(s.cl), 0.0);
    EXPECT_EQ(s.r.chs.chemgrid.inject(2, s.na), 0.0);
    EXPECT_EQ(s.r.chs.chemgrid.inject(9, s.na), 0.0);
}

}  // namespace
}  // namespace kx::chem_setup
