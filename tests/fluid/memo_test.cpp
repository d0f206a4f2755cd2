// The per-thread stores of recent kernel results must return exactly what the
// formulas give, whatever the order of the arguments, and never a stale entry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fluid/brine.hpp"
#include "fluid/memo.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;

TEST(KernelMemo, InterleavedArgumentsGiveTheFormulasValues) {
    // the pattern of an element's states (one argument perturbed, then back),
    // then new elements, with repeats beyond the store's length
    const double T[] = {45.0, 45.0, 45.0, 45.0, 60.0, 45.0, 60.0, 20.0, 80.0, 45.0, 45.0};
    const double P[] = {1.2e7, 1.2e7 * (1 + 1e-8), 1.2e7, 1.2e7, 1.2e7, 1.2e7, 3e6, 3e6, 5e7, 5e7, 1.2e7};
    const double X[] = {0.05, 0.05, 0.05 + 1e-8, 0.05, 0.05, 0.2, 0.05, 0.0, 0.1, 0.05, 0.05};
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        double r1 = 0, u1 = 0, r2 = 0, u2 = 0;
        ASSERT_TRUE(cowat_uncapped(T[i], P[i], r1, u1));
        ASSERT_TRUE(cowat_formula(T[i], P[i], r2, u2));
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(u1, u2);
        double pb1 = 0, pb2 = 0, tb = 0;
        bool kel = false;
        ASSERT_TRUE(satb(T[i], X[i], 0, pb1, tb, kel));
        ASSERT_TRUE(satb_formula(T[i], X[i], 0, pb2, tb, kel));
        EXPECT_EQ(pb1, pb2);
        // ie14 > 0 ignores the salt: the same temperature with IE(14) set differs
        ASSERT_TRUE(satb(T[i], X[i], 1, pb1, tb, kel));
        ASSERT_TRUE(satb_formula(T[i], X[i], 1, pb2, tb, kel));
        EXPECT_EQ(pb1, pb2);
        double psw = 0;
        ASSERT_TRUE(sat(T[i], psw));
        for (long ie15 : {0L, 1L, 2L}) {
            CobriOut o1, o2;
            EXPECT_TRUE(cobri(T[i], P[i], pb2, psw, X[i], 0, ie15, o1));
            EXPECT_TRUE(cobri_formula(T[i], P[i], pb2, psw, X[i], 0, ie15, o2));
            EXPECT_EQ(o1.rho, o2.rho);
            EXPECT_EQ(o1.h, o2.h);
            EXPECT_EQ(o1.viswat, o2.viswat);
        }
    }
    // the dissolution enthalpy keeps its temperature terms by temperature:
    // the same values in forward and in reverse order
    double fwd[11], rev[11];
    for (int i = 0; i < 11; ++i) solut(T[i], fwd[i], X[i], 0);
    for (int i = 10; i >= 0; --i) solut(T[i], rev[i], X[i], 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(fwd[i], rev[i]) << i;
    EXPECT_NE(fwd[0], fwd[4]);   // 45 and 60 C differ
}

TEST(KernelMemo, RepeatedFailuresKeepTheirFlags) {
    // above the critical temperature of the solution: no density and the flag,
    // on the first call and on repeats between good states alike
    double psw = 0;
    ASSERT_TRUE(sat(360.0, psw));
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CobriOut o, f;
        EXPECT_FALSE(cobri(380.0, 3e7, psw, psw, 0.0, 0, 0, o));
        EXPECT_FALSE(cobri_formula(380.0, 3e7, psw, psw, 0.0, 0, 0, f));
        EXPECT_TRUE(o.above_critical);
        EXPECT_EQ(o.above_critical, f.above_critical);
        EXPECT_EQ(o.cowat_failed, f.cowat_failed);
        EXPECT_EQ(o.tcrit_failed, f.tcrit_failed);
        CobriOut ok;
        EXPECT_TRUE(cobri(300.0, 3e7, psw, psw, 0.1, 0, 0, ok));
        EXPECT_FALSE(ok.above_critical);
    }
}

TEST(KernelMemo, NanKeysAndFailuresAreNotStored) {
    Memo<2, 1, 2> m;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m.put({nan, 1.0}, {5.0});
    EXPECT_EQ(m.find({nan, 1.0}), nullptr);
    m.put({1.0, 2.0}, {3.0});
    m.put({4.0, 5.0}, {6.0});
    ASSERT_NE(m.find({1.0, 2.0}), nullptr);
    EXPECT_EQ((*m.find({1.0, 2.0}))[0], 3.0);
    m.put({7.0, 8.0}, {9.0});   // replaces the oldest entry
    EXPECT_EQ(m.find({1.0, 2.0}), nullptr);
    EXPECT_EQ((*m.find({4.0, 5.0}))[0], 6.0);
    // a failed evaluation (negative square-root argument) leaves no entry behind
    double rho = -1, u = -1;
    EXPECT_FALSE(cowat_uncapped(20.0, -1e9, rho, u));
    EXPECT_FALSE(cowat_uncapped(20.0, -1e9, rho, u));
}
