// The close of an accepted reactive step: the monitored feedback leaves the
// flow its porosity and permeability, the saturation follows a porosity loss
// up to its cap, injection waters follow their block, and the steady-state
// test runs only on a fixed flow field.
#include <gtest/gtest.h>

#include <cmath>

#include "calcite_system.hpp"
#include "coupling/end_step.hpp"
#include "coupling/state.hpp"

using namespace kx;
using namespace kx::coupling;

namespace {
constexpr double kK0 = 1e-12;

// Three blocks of the calcite system after a chemistry step in which block n
// lost 0.01 n mol/L of calcite, with the flow arrays the close reads.
struct Closing : calcite::System {
    CoupleArgs a;
    explicit Closing(i64 nb = 3) : calcite::System(nb) {
        auto& d = r.drv;
        auto& f = r.flw;
        d.nn.nel = nb;
        size_coupling(r, 6, 0);
        d.e2.resize(nb, 1);
        d.e3.resize(nb, 1.0);
        d.e4.resize(nb, calcite::kPhi);
        d.nel_cap = nb;
        d.permrct.resize(9 * nb, kK0);
        f.phirct.resize(nb, 2, calcite::kPhi);
        f.solute10.resize(nb, calcite::kPhi);
        f.permsav.resize(4 * nb, 0.0);
        f.heattran.resize(nb, 2, 25.0);
        r.chs.ipplaw.resize(nb, 1);   // Kozeny-Carman, no lower porosity bound
        for (i64 n = 1; n <= nb; ++n) {
            f.permsav(n) = calcite::kPhi;
            for (i64 k = 1; k <= 3; ++k) f.permsav(nb + 3 * (n - 1) + k) = kK0;
            r.chs.vmineral.amount(n, 1) = calcite::kCalcite0 - 0.01 * double(n);
            r.cpl.solute8(n) = 0.5;
            r.cpl.solute9(n) = 0.5;
        }
        a.swell.resize(nb, 1, 0.0);
        a.ionstr0.resize(nb, 0.0);
    }
    double phi_after(i64 n) const { return calcite::kPhi + 0.01 * double(n) * calcite::kVmCalcite; }
    static double kozeny(double phi) {
        const double p0 = calcite::kPhi;
        return kK0 * std::pow(phi / p0, 3) * (1 - p0) * (1 - p0) / ((1 - phi) * (1 - phi));
    }
};
}  // namespace

TEST(EndOfStep, FeedbackOptionsOnePassesAndTwoMonitors) {
    for (i64 opt : {1, 2}) {
        Closing s;
        s.r.chin.control2(3) = opt;
        end_of_step(s.r, s.a);
        EXPECT_EQ(s.a.status, 1);
        for (i64 n = 1; n <= 3; ++n) {
            const double phi = s.phi_after(n), k = Closing::kozeny(phi);
            const auto& d = s.r.drv;
            if (opt == 1) {
                EXPECT_NEAR(d.e4(n), phi, 1e-15);
                for (i64 j = 1; j <= 3; ++j) EXPECT_NEAR(d.perm(j, n, 1), k, 1e-12 * k);
            } else {
                // the flow keeps its porosity and permeabilities; the changes
                // appear in the monitored copy
                EXPECT_EQ(d.e4(n), s.r.flw.phirct(n, 1));
                for (i64 j = 1; j <= 3; ++j) {
                    EXPECT_EQ(d.perm(j, n, 1), d.perm(j, n, 2));
                    EXPECT_NEAR(s.r.flw.permsav(3 + 3 * (n - 1) + j), k, 1e-12 * k);
                }
                EXPECT_NEAR(s.r.flw.permsav(n), phi, 1e-15);
            }
        }
    }
}

TEST(EndOfStep, SaturationFollowsAPorosityLossUpToItsCap) {
    Closing s;
    s.r.chin.control2(3) = 3;
    // calcite precipitated: block 1 a little, block 2 enough to pass the cap
    s.r.chs.vmineral.amount(1, 1) = calcite::kCalcite0 + 0.5;
    s.r.chs.vmineral.amount(2, 1) = calcite::kCalcite0 + 5.0;
    s.r.chs.vmineral.amount(3, 1) = calcite::kCalcite0 + 0.5;
    s.r.cpl.solute8(3) = 0.99999;   // at the cap already: left alone
    s.r.cpl.solute9(3) = 1e-5;
    end_of_step(s.r, s.a);
    const double phi1 = calcite::kPhi - 0.5 * calcite::kVmCalcite;
    EXPECT_NEAR(s.r.cpl.solute8(1), calcite::kPhi * 0.5 / phi1, 1e-14);
    EXPECT_NEAR(s.r.cpl.solute9(1), 1.0 - calcite::kPhi * 0.5 / phi1, 1e-14);
    EXPECT_EQ(s.r.cpl.solute8(2), 0.99999);
    EXPECT_EQ(s.r.cpl.solute8(3), 0.99999);
    EXPECT_EQ(s.r.cpl.solute9(3), 1e-5);
    // the saturations become those of the previous step for the next one
    EXPECT_EQ(s.r.cpl.solute6(1), 0.5);
}

TEST(EndOfStep, InjectionWaterFollowsItsBlock) {
    Closing s;
    auto& ci = s.r.chin;
    ci.transport.resize(3, 11, 0);
    ci.transport(1, 11) = 2;   // water 1 takes the composition of block 2
    auto& g = s.r.chs.chemgrid;
    for (i64 i = 1; i <= 6; ++i) {
        g.ttot(2, i) = 0.1 * double(i);
        g.inject(2, i) = 7.0;
    }
    end_of_step(s.r, s.a);
    for (i64 i = 1; i <= 6; ++i) {
        EXPECT_EQ(g.inject(1, i), 0.1 * double(i));
        EXPECT_EQ(g.inject(2, i), 7.0);   // no block to follow
    }
}

TEST(EndOfStep, SteadyStateTestOnlyOnAFixedFlowField) {
    for (i64 fixed : {0, 1}) {
        Closing s;
        auto& ci = s.r.chin;
        ci.tol_steady(1) = ci.tol_steady(2) = 1e-6;
        s.r.cpl.steady[1] = fixed;
        s.r.drv.dtdm.deltex = 100.0;
        for (i64 n = 1; n <= 3; ++n) {
            for (i64 i = 1; i <= 6; ++i) s.r.cpl.prevtot(n, i) = s.r.chs.chemgrid.ut(n, i);
            s.r.cpl.prevrate(n, 1) = 0.01 * double(n) / 100.0;   // the rate of this step
            s.r.cpl.disrate(n, 1) = 1.0;
        }
        end_of_step(s.r, s.a);
        for (i64 n = 1; n <= 3; ++n) {
            // steady: the calcite lost in the step is accumulated
            EXPECT_NEAR(s.r.cpl.disrate(n, 1), fixed ? 1.0 + 0.01 * double(n) : 1.0, 1e-14) << fixed;
            EXPECT_NEAR(s.r.cpl.minkin4(n, 1, 1), fixed ? 0.01 * double(n) / 100.0 : 0.0, 1e-18);
        }
    }
    // a rate that changed by more than the tolerance clears the accumulation
    Closing s;
    s.r.chin.tol_steady(1) = s.r.chin.tol_steady(2) = 1e-6;
    s.r.cpl.steady[1] = 1;
    s.r.drv.dtdm.deltex = 100.0;
    for (i64 n = 1; n <= 3; ++n) {
        for (i64 i = 1; i <= 6; ++i) s.r.cpl.prevtot(n, i) = s.r.chs.chemgrid.ut(n, i);
        s.r.cpl.prevrate(n, 1) = 0.02 * double(n) / 100.0;
        s.r.cpl.disrate(n, 1) = 1.0;
    }
    end_of_step(s.r, s.a);
    for (i64 n = 1; n <= 3; ++n) EXPECT_EQ(s.r.cpl.disrate(n, 1), 0.0);
}
