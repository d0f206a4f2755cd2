#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "coupling/dryout.hpp"
#include "coupling/sedim.hpp"

namespace kx::coupling {
namespace {

// A three-block column 1 -> 2 -> 3 with unequal volumes; one table holds the
// current amounts in columns 1-2 and the start-of-step amounts in 3-4.
struct Column {
    std::vector<SedimLink> links{{1, 2, 0.5, 0.5}, {2, 3, 0.5, 1.5}};
    Arr<double> vol = Arr<double>(3);
    Arr<double> vel = Arr<double>(3, 0.0);
    BlockTable<double> t;
    Column() {
        vol(1) = 1.0; vol(2) = 2.0; vol(3) = 4.0;
        t.resize(3, 4, -99.0);   // current values are overwritten
        const double s[3][2] = {{3.0, 1.0}, {0.5, 2.0}, {0.0, 7.0}};
        for (i64 n = 1; n <= 3; ++n)
            for (i64 j = 1; j <= 2; ++j) t(n, 2 + j) = s[n - 1][j - 1];
    }
    double total(i64 off, i64 j) const {
        double m = 0;
        for (i64 n = 1; n <= 3; ++n) m += t(n, off + j) * vol(n);
        return m;
    }
};

TEST(Sedimentation, FractionsAreClampedAndConserveMass) {
    struct Case { double v; double f1, f2; };
    // v dt / d with dt = 10: link 1 has d = 1, link 2 has d = 2.
    for (const Case& k : {Case{0.0, 0.0, 0.0}, Case{0.05, 0.5, 0.25}, Case{0.1, 1.0, 0.5}, Case{5.0, 1.0, 1.0}}) {
        Column c;
        for (i64 n = 1; n <= 3; ++n) c.vel(n) = k.v;
        const auto f = sedim_fractions(c.links, c.vel, 10.0);
        EXPECT_DOUBLE_EQ(f[0], k.f1);
        EXPECT_DOUBLE_EQ(f[1], k.f2);
        sedim_shift(c.links, f, c.vol, c.t, 2, c.t, 0, 2);
        for (i64 j = 1; j <= 2; ++j) {
            EXPECT_NEAR(c.total(0, j), c.total(2, j), 1e-12 * c.total(2, j)) << "v=" << k.v;
            for (i64 n = 1; n <= 3; ++n) EXPECT_GE(c.t(n, j), 0.0);
        }
        if (k.v == 0.0) {
            for (i64 n = 1; n <= 3; ++n)
                for (i64 j = 1; j <= 2; ++j) EXPECT_EQ(c.t(n, j), c.t(n, 2 + j));
        }
    }
}

TEST(Sedimentation, FullFractionMovesTheWholeAmount) {
    Column c;
    c.vel(1) = 1.0;   // only the head moves, f = 1 after clamping
    const auto f = sedim_fractions(c.links, c.vel, 100.0);
    sedim_shift(c.links, f, c.vol, c.t, 2, c.t, 0, 2);
    EXPECT_EQ(c.t(1, 1), 0.0);
    EXPECT_EQ(c.t(1, 2), 0.0);
    // 3 mol/L in 1 L arrive in 2 L: 1.5 mol/L on top of 0.5.
    EXPECT_DOUBLE_EQ(c.t(2, 1), 0.5 + 1.5);
    EXPECT_DOUBLE_EQ(c.t(2, 2), 2.0 + 0.5);
    EXPECT_EQ(c.t(3, 2), 7.0);
}

TEST(Sedimentation, ZeroDistanceSumIsAnError) {
    Column c;
    c.links[1].da = c.links[1].db = 0.0;
    c.vel(2) = 1.0;
    EXPECT_THROW(sedim_fractions(c.links, c.vel, 1.0), std::runtime_error);
    c.vel(2) = 0.0;   // a connection that moves nothing needs no distance
    EXPECT_NO_THROW(sedim_fractions(c.links, c.vel, 1.0));
}

// Components: 1 H2O, 2 H+, 3 Na+, 4 Cl-, 5 K+, 6 SO4--.
TEST(DryOut, SaltsPrecipitateInOrderAndConserveNaCl) {
    const i64 npri = 6, iw = 1, ih = 2;
    const double u[6] = {55.5, 1e-7, 2.0, 2.3, 0.3, 0.1};
    double res[6];
    ASSERT_EQ(dry_block_residue(0.4, 0.0, 1e-3, 0.25, u, npri, res), 1);
    EXPECT_DOUBLE_EQ(res[2], 2.0 * 0.4 * 0.25);
    // Thenardite Na2SO4 first, then halite NaCl, then sylvite KCl.
    const std::vector<Salt> order{{3, {{iw, 0.0}, {3, 2.0}, {6, 1.0}}},
                                  {1, {{3, 1.0}, {4, 1.0}}},
                                  {2, {{5, 1.0}, {4, 1.0}, {iw, 2.0}}}};
    const double old[6] = {0.0, 0.0, 0.01, 0.02, 0.0, 0.0};
    double cum[6];
    Arr<double> s(3, -1.0);
    dry_min_block(true, res, old, cum, npri, order, iw, ih, s);
    // res: Na 0.2, Cl 0.23, K 0.03, SO4 0.01.
    EXPECT_NEAR(s(3), 0.01, 1e-15);
    EXPECT_NEAR(s(1), 0.18, 1e-15);   // Na left after thenardite
    EXPECT_NEAR(s(2), 0.03, 1e-15);   // K limits sylvite
    const double na = cum[2] + 2 * s(3) + s(1), cl = cum[3] + s(1) + s(2);
    EXPECT_NEAR(na, old[2] + res[2], 1e-8 * na);
    EXPECT_NEAR(cl, old[3] + res[3], 1e-8 * cl);
    EXPECT_NEAR(cum[3], 0.02 + 0.23 - 0.18 - 0.03, 1e-14);
}

TEST(DryOut, WetOrAlreadyDryBlocksCollectNothing) {
    const double u[2] = {1.0, 2.0};
    double res[2] = {5, 5};
    EXPECT_EQ(dry_block_residue(0.5, 0.3, 0.01, 0.2, u, 2, res), 0);   // still wet
    EXPECT_EQ(dry_block_residue(0.0, 0.0, 0.01, 0.2, u, 2, res), 0);   // dry before the step
    EXPECT_EQ(res[0], 0.0);
    // A salt lacking one component is skipped; unflagged blocks keep cum = old + residue.
    const std::vector<Salt> order{{1, {{1, 1.0}, {2, 1.0}}}};
    const double r2[2] = {0.0, 0.4}, old[2] = {0.1, 0.1};
    double cum[2];
    Arr<double> s(1);
    dry_min_block(true, r2, old, cum, 2, order, 0, 0, s);
    EXPECT_EQ(s(1), 0.0);
    EXPECT_DOUBLE_EQ(cum[1], 0.5);
}

}  // namespace
}  // namespace kx::coupling
