// Assembly rules of the block system: gases only with a gas phase, inactive
// minerals still in the mass balances, and the plain system of primaries.
#include <gtest/gtest.h>

#include <cmath>

#include "block_system.hpp"

using namespace kx;
using namespace kx::geochem;
using namespace kx::geochem::test;

namespace {

// h2o, h+, hco3- with OH- and CO2(aq), the fixed gas CO2(g) and a mineral
// "sink" = hco3- + h+ that changed during the step but is not active now.
void co2(ChemSystem& s) {
    s.primary("h2o", 0.0, 0.0);
    s.primary("h+", 1.0, 9.0);
    s.primary("hco3-", -1.0, 4.0);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.complex("co2(aq)", 0.0, 0.0, {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -6.35);
    s.mineral("sink", {{"hco3-", 1.0}, {"h+", 1.0}}, -3.0);
    s.gas("co2(g)", {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -7.82, true);
    s.finish();
    s.w.cp(2) = 1e-5;
    s.w.cp(3) = 1e-5;
    s.w.tt(2) = 2e-5;
    s.w.tt(3) = 3e-5;
    s.w.pgas(1) = 0.1;
    s.w.cmg(1) = -4e-5;
    s.w.dmin(1) = 1e-6;   // not in the active set
    s.w.sl = 0.6;
    s.w.CG = 1.0;
}

// rhs of the primaries and the Jacobian after one evaluation, no mineral active
void assemble(ChemSystem& s, double sg2) {
    s.w.sg2 = sg2;
    s.w.Xh2o = s.w.cp(1);
    s.w.cp(1) = 1.0;
    chemeq(s.r, 1, 1, s.w);
    i64 nmtc = s.w.n.npri;
    jacobeq(s.r, s.w, 0, nmtc);
    s.w.cp(1) = s.w.Xh2o;
    EXPECT_EQ(nmtc, s.w.n.npri + 1);
}

}  // namespace

TEST(Jacobeq, GasesCountOnlyWithAGasPhaseAndInactiveMineralsStillDo) {
    ChemSystem with, without;
    co2(with);
    co2(without);
    assemble(with, 0.5);
    assemble(without, 1e-4);   // at the threshold: no gas phase
    for (i64 i = 2; i <= 3; ++i) {
        // r = tt - U2 - nu dmin - nu cmg (the gas term only with a gas phase)
        const double base = without.w.tt(i) - without.w.U2(i) - 1.0 * 1e-6;
        EXPECT_NEAR(without.w.rhs(i), base, 1e-18) << i;
        EXPECT_NEAR(with.w.rhs(i), base - 1.0 * -4e-5, 1e-18) << i;
    }
    // the fixed-gas row and column are built either way
    for (ChemSystem* s : {&with, &without}) {
        const i64 row = 4;
        EXPECT_DOUBLE_EQ(s->w.jac(row, 2), 1.0 / std::log(10.0));
        EXPECT_DOUBLE_EQ(s->w.jac(row, 3), 1.0 / std::log(10.0));
        EXPECT_EQ(s->w.jac(row, 1), 0.0);
        EXPECT_EQ(s->w.jac(row, row), 0.0);
        EXPECT_DOUBLE_EQ(s->w.jac(2, row), 1.0);
        EXPECT_NEAR(s->w.rhs(row), -s->w.gas_res(1), 1e-15);
    }
}

TEST(Jacobeq, PrimariesOnlyGiveTheTotalsDerivativeAndBalance) {
    ChemSystem s;
    s.primary("h2o", 0.0, 0.0);
    s.primary("na+", 1.0, 4.0);
    s.primary("cl-", -1.0, 3.0);
    s.finish();
    s.w.cp(2) = 2e-3;
    s.w.cp(3) = 3e-3;
    s.w.tt(2) = s.w.tt(3) = 5e-3;
    s.w.cp(1) = 0.9;
    s.w.Xh2o = 0.9;
    s.w.cp(1) = 1.0;
    chemeq(s.r, 1, 1, s.w);
    i64 nmtc = 3;
    jacobeq(s.r, s.w, 0, nmtc);
    EXPECT_EQ(nmtc, 3);
    const double expect[3][3] = {{55.50929781 * 0.9, 0, 0}, {0.9 * 2e-3, 0.9 * 2e-3, 0}, {0.9 * 3e-3, 0, 0.9 * 3e-3}};
    for (i64 i = 1; i <= 3; ++i)
        for (i64 j = 1; j <= 3; ++j) EXPECT_NEAR(s.w.jac(i, j), expect[i - 1][j - 1], 1e-15) << i << j;
    EXPECT_NEAR(s.w.rhs(2), 5e-3 - 0.9 * 2e-3, 1e-18);
    EXPECT_NEAR(s.w.rhs(3), 5e-3 - 0.9 * 3e-3, 1e-18);
    EXPECT_NEAR(s.w.rhs(1), 55.50929781 - 55.50929781 * 0.9, 1e-12);
}
