// Edge cases of the block solver's iteration: a converged start, the looser
// tolerance of trace species, updates that would make a concentration
// negative, complete dissolution, the clipped potential step, a singular
// system and the non-convergence warning.
#include <gtest/gtest.h>

#include <cmath>

#include "block_system.hpp"

using namespace kx;
using namespace kx::geochem;
using namespace kx::geochem::test;

namespace {

void carbonate(ChemSystem& s) {
    s.primary("h2o", 0.0, 0.0);
    s.primary("h+", 1.0, 9.0);
    s.primary("ca+2", 2.0, 6.0);
    s.primary("hco3-", -1.0, 4.0);
    s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
    s.complex("co2(aq)", 0.0, 0.0, {{"h+", 1.0}, {"hco3-", 1.0}, {"h2o", -1.0}}, -6.35);
    s.complex("co3-2", -2.0, 4.5, {{"hco3-", 1.0}, {"h+", -1.0}}, 10.33);
}
const Slots CALCITE = {{"ca+2", 1.0}, {"hco3-", 1.0}, {"h+", -1.0}};

// h2o, na+, cl- and a trace species, no complexes: full Newton steps.
void primaries_only(ChemSystem& s) {
    s.primary("h2o", 0.0, 0.0);
    s.primary("na+", 1.0, 4.0);
    s.primary("cl-", -1.0, 3.0);
    s.primary("k+", 1.0, 3.0);
}

}  // namespace

TEST(NewtoneqEdges, ConvergedStartTakesOneIterationAndChangesNothing) {
    ChemSystem s;
    carbonate(s);
    s.mineral("calcite", CALCITE, 1.85);
    s.finish();
    s.r.chs.vmineral.amount(1, 1) = s.r.chs.vmineral.step_amount(1, 1) = 1.0;
    i64 iter = 0;
    ASSERT_EQ(s.solve(iter), 0);
    EXPECT_GT(iter, 3);
    const Arr<double> cp = s.w.cp;
    const double dmin = s.w.dmin(1);
    ASSERT_EQ(s.solve(iter), 0);
    EXPECT_EQ(iter, 1);
    for (i64 i = 1; i <= s.w.n.npri; ++i) EXPECT_EQ(s.w.cp(i), cp(i)) << i;
    EXPECT_EQ(s.w.dmin(1), dmin);
}

TEST(NewtoneqEdges, PrimaryUpdates) {
    // tt - U2 over U2 is the Newton step of a primaries-only system.
    struct Case {
        const char* what;
        double c, t;      // start and total of k+
        i64 iterations;   // expected iterations to converge (0: check one update only)
    };
    const double tol = 1e-9;
    const Case cases[] = {
        // relative change 2.5 tol: within 1 + log10(1e-10/1e-12) = 3 tol at 1e-12, not at 1e-9
        {"trace species passes with the looser tolerance", 1e-12, 1e-12 * (1.0 - 2.5 * tol), 1},
        {"the same change fails at 1e-9", 1e-9, 1e-9 * (1.0 - 2.5 * tol), 2},
        {"an update to zero is dropped for that species only", 1e-5, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChemSystem s;
        primaries_only(s);
        s.finish();
        s.r.chin.convergence(3) = tol;
        if (c.iterations == 0) s.r.chin.iconvergence(3) = 1;
        s.total("na+", 1e-2);
        s.total("cl-", 1e-2);
        s.total("k+", c.t);
        // na+ and cl- start at their totals, or, for the dropped update, half-way
        s.w.cp(s.p("na+")) = s.w.cp(s.p("cl-")) = c.iterations > 0 ? 1e-2 : 5e-3;
        s.w.cp(s.p("k+")) = c.c;
        s.r.drv.e1.resize(1, "AB  1");
        i64 iter = 0;
        const i64 status = s.solve(iter);
        if (c.iterations > 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(iter, c.iterations);
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(s.w.cp(s.p("k+")), c.c);                 // left where it was
            EXPECT_NEAR(s.w.cp(s.p("na+")), 1e-2, 1e-15);       // the others took their step
            EXPECT_NEAR(s.w.cp(s.p("cl-")), 1e-2, 1e-15);
        }
    }
}

TEST(NewtoneqEdges, MineralThatDissolvesCompletelyLeavesTheActiveSet) {
    // The step's whole change is solved from the amount at the start of the
    // step; a later pass of the sequential iteration finds the current amount
    // used up by the pass before and must dissolve the same amount again.
    const double start = 3e-6;   // mol per litre of medium, below what saturation needs
    for (double current : {start, 0.0}) {
        SCOPED_TRACE(current == 0.0 ? "later pass: the current amount used up" : "first pass");
        ChemSystem s;
        carbonate(s);
        s.mineral("calcite", CALCITE, 1.85);
        s.finish();
        s.r.chs.vmineral.amount(1, 1) = current;
        s.r.chs.vmineral.step_amount(1, 1) = start;
        ASSERT_EQ(s.solve(), 0);
        EXPECT_DOUBLE_EQ(s.w.dmin(1), -start / s.w.vol_div);
        EXPECT_EQ(s.w.minstat(1), 1);
        EXPECT_LT(s.w.si(1), -0.01);
        EXPECT_NEAR(s.w.U2(s.p("ca+2")), start / s.w.vol_div, 1e-11);
    }
}

TEST(NewtoneqEdges, PotentialStepIsClipped) {
    for (double x0 : {-4.0, 4.0}) {
        ChemSystem s;
        s.primary("h2o", 0.0, 0.0);
        s.primary("h+", 1.0, 9.0);
        s.primary("xoh", 0.0, 0.0, 3);
        s.complex("oh-", -1.0, 3.5, {{"h2o", 1.0}, {"h+", -1.0}}, 14.0);
        s.surface_complex("xoh2+", 1.0, {{"xoh", 1.0}, {"h+", 1.0}}, -7.29);
        s.surface_complex("xo-", -1.0, {{"xoh", 1.0}, {"h+", -1.0}}, 8.93);
        s.r.chs.iadpoint.nsurf = 1;
        s.r.chs.iadpoint.surf_of_psurf(1) = 1;
        s.r.chs.iadpoint.model(1) = 1;
        s.r.chin.adsnode.capacitance(1) = 1.0;
        s.finish();
        s.r.chin.iconvergence(3) = 1;
        s.w.nsurf = 1;
        s.w.surf_list(1) = 1;
        s.w.complex_pos(1) = s.w.complex_pos(2) = 1;
        s.w.area(1) = 50.0;
        s.w.psi(1) = x0;   // far from the charge balance: a step of more than 0.1
        s.total("h+", 1e-4);
        s.total("xoh", 1e-3);
        s.w.cp(s.p("xoh")) = 5e-4;
        s.solve();
        EXPECT_NEAR(std::abs(s.w.psi(1) - x0), 0.1, 1e-15) << x0;
    }
}

TEST(NewtoneqEdges, SingularSystemFailsTheBlock) {
    // Two equilibrium minerals of the same reaction make two equal columns.
    ChemSystem s;
    carbonate(s);
    s.mineral("calcite", CALCITE, 1.85);
    s.mineral("calcite2", CALCITE, 1.85);
    s.finish();
    for (i64 m : {1, 2}) s.r.chs.vmineral.amount(1, m) = s.r.chs.vmineral.step_amount(1, m) = 1.0;
    s.r.drv.e1.resize(1, "AB  1");
    i64 iter = 0;
    EXPECT_EQ(s.solve(iter), 1);
    EXPECT_EQ(iter, 1);
    const auto log = s.runlog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1].rfind("Warning: chemistry did not converge at node AB  1 (routine NEWTONEQ)", 0), 0u);
}

TEST(NewtoneqEdges, WarningAfterTheIterationLimit) {
    ChemSystem s;
    primaries_only(s);
    s.finish();
    s.r.chin.iconvergence(3) = 1;
    s.total("na+", 1e-2);
    s.total("cl-", 1e-2);
    s.total("k+", 1e-3);
    s.r.drv.e1.resize(1, "ZZ 99");
    i64 iter = 0;
    EXPECT_EQ(s.solve(iter), 1);
    const auto log = s.runlog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "");
    // na+ leads: its relative change (1e-2 - 1e-6)/1e-6 is the first of the largest
    EXPECT_EQ(log[1],
              "Warning: chemistry did not converge at node ZZ 99 (routine NEWTONEQ), Non-convergence type:   relative"
              "  Node temperature (C):     25.000  Liq.sat.: 1.0000E+00");
    EXPECT_EQ(log[2],
              "  Species: na+        Relative error =  9.999E+03  Tolerance=  1.000E-09  Program execution was not aborted.  Check results!");
}

TEST(NewtoneqEdges, AbsentMineralEntersOnlyAboveItsWindow) {
    struct Case {
        const char* what;
        double window;
        bool blocked;   // flagged for the block: may not form
        bool forms;
    };
    const Case cases[] = {
        {"supersaturated: precipitates to saturation", 0.0, false, true},
        {"flagged for the block: never enters", 0.0, true, false},
        {"inside its window: stays out", 3.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChemSystem s;
        carbonate(s);
        s.mineral("calcite", CALCITE, 1.85);
        s.finish();
        s.w.siwin(1) = c.window;
        s.r.chs.imineral(1, 1) = c.blocked ? 1 : 0;
        s.total("ca+2", 5e-3);
        s.total("hco3-", 5e-3);
        ASSERT_EQ(s.solve(), 0);
        if (c.forms) {
            EXPECT_GT(s.w.dmin(1), 0.0);
            EXPECT_LE(std::abs(s.w.si(1)), s.w.tolmin(1));
        } else {
            EXPECT_EQ(s.w.dmin(1), 0.0);
            EXPECT_GT(s.w.si(1), 1.0);
        }
    }
}
