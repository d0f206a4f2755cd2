// Kinetic minerals of one block: the rate and the sources it puts into the
// primaries, their derivatives against central differences, the cap on
// dissolving more than is present, and the damping of oscillating rates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/run.hpp"
#include "geochem/rate_laws.hpp"
#include "geochem/workspace.hpp"

using namespace kx;
using namespace kx::geochem;

namespace {

// Primaries 1 h2o, 2 h+, 3 ca+2, 4 hco3-; one kinetic mineral,
// calcite = ca+2 + hco3- - h+ (log K 1.85).
struct Calcite {
    std::unique_ptr<kx::Run> run = std::make_unique<kx::Run>();
    // Binds to the object owned by run, so run must stay declared before r: members are
    // initialised in declaration order.
    kx::Run& r = *run;
    Workspace w;

    Calcite() {
        auto& ci = r.chin;
        chem_input::size_db_tables(ci);
        ci.solute11(1) = 4; ci.solute11(2) = 4;
        ci.ichemcons.nmin() = 1;
        ci.ichemcons.nh2o() = 1;
        ci.ichemcons.nh() = 2;
        ci.kincons1 = 1;
        // Slot 1 holds the number of primaries in the reaction and slots 2 to 4 their indices;
        // min_stq holds the matching coefficients without that offset, so h+ enters with -1.
        ci.ichemnode.min(1, 1) = 3;
        const std::pair<i64, double> slots[] = {{3, 1.0}, {4, 1.0}, {2, -1.0}};
        for (i64 q = 1; q <= 3; ++q) {
            ci.ichemnode.min(1, 1 + q) = slots[q - 1].first;
            ci.chemnode.min_stq(1, q) = slots[q - 1].second;
        }
        auto& c = r.chs;
        c.kincons.kinetic_flag(1) = 1;
        c.dispre(1) = 3;
        c.kincons.eta(1) = c.kincons.theta(1) = 1.0;
        c.kincons.k25(1) = 1.5e-6;
        c.kincons.activation_energy(1) = 23.5;
        ci.preckin.eta(1) = ci.preckin.theta(1) = 1.0;
        ci.preckin.k25(1) = 1.5e-6;
        ci.preckin.activation_energy(1) = 23.5;
        // The counts set above have to be in place before the sizing calls, and the workspace must
        // be sized before its entries are filled below.
        chem_setup::size_chem_state(r, 1);
        size_workspace(w, r);
        w.cp(1) = 1.0; w.cp(2) = 1e-8; w.cp(3) = 1e-3; w.cp(4) = 2e-3;
        w.gamp(2) = 0.95; w.gamp(3) = 0.6; w.gamp(4) = 0.9; w.gamp(1) = 0.999;
        for (i64 i = 1; i <= 5; ++i) w.glogp(i) = std::log10(w.gamp(i));
        w.Xh2o = 0.98;
        w.tk = 333.15;
        w.f_t = arrhenius_f(w.tk);
        w.area_kin(1) = 25.0;
        w.logk_kin(1) = 1.85;
        w.kin_start(1) = 10.0;
        w.phisl = 0.3;
        r.drv.dtdm.deltex = 1000.0;
    }
    // Saturation ratio at the default ca+2 of 1e-3: 1.08e-6 / 9.5e-9 / 10^1.85, about 1.61. It
    // repeats the constructor's numbers, so both must change together.
    double omega() const {
        return 0.6e-3 * 0.9 * 2e-3 / (0.95e-8) / std::pow(10.0, 1.85);
    }
    double k() const { return 1.5e-6 * std::exp(-23.5 * arrhenius_f(333.15)); }
};

}  // namespace

TEST(KineticBlock, RateAndSourcesOfOneMineral) {
    for (double ca : {1e-5, 1e-1}) {   // under- and supersaturated
        Calcite t;
        t.w.cp(3) = ca;
        cr_cp(t.r, 1, 1, t.w);
        // The ratio is linear in ca+2, so scaling the default gives about 0.016 for 1e-5 and 161
        // for 1e-1; the second makes the expected rate negative, hence the abs in the tolerances.
        const double om = t.omega() * ca / 1e-3;
        const double rate = t.k() * 25.0 * (1.0 - om);
        EXPECT_NEAR(t.w.rate(1), rate, 1e-10 * std::abs(rate)) << ca;
        EXPECT_NEAR(t.r.chs.min_si(1, 1), std::log10(om), 1e-12);
        EXPECT_NEAR(t.w.kin_src(3), rate * 0.98, 1e-10 * std::abs(rate));
        EXPECT_NEAR(t.w.kin_src(2), -rate * 0.98, 1e-10 * std::abs(rate));
        EXPECT_EQ(t.w.kin_src(1), 0.0);
    }
}

TEST(KineticBlock, DerivativesMatchCentralDifferences) {
    struct Case {
        const char* what;
        double ca;
        bool ph;
    };
    const Case cases[] = {{"dissolution", 1e-5, false}, {"precipitation", 1e-1, false},
                          {"pH-dependent dissolution", 1e-5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Applied to the base and to both perturbed systems, so that they differ in nothing but
        // the one variable being shifted.
        auto setup = [&](Calcite& t) {
            t.w.cp(3) = c.ca;
            if (c.ph) {
                t.r.chs.kincons.dependence_flag(1) = 1;
                // a(H+) is 0.95 * 1e-8 = 9.5e-9 here.
                t.r.chs.phdep.ah1_diss(1) = 1e-9;   // a(H+) above it: acid branch
                t.r.chs.phdep.ah2_diss(1) = 1e-12;
                t.r.chs.phdep.slope1_diss(1) = 0.7;
            }
        };
        Calcite t;
        setup(t);
        cr_cp(t.r, 1, 1, t.w);
        const double h = 1e-6;
        for (i64 j = 1; j <= 4; ++j) {
            Calcite p, m;
            setup(p);
            setup(m);
            if (j == 1) {   // the water column is the derivative with respect to ln w
                p.w.Xh2o *= std::exp(h);
                m.w.Xh2o *= std::exp(-h);
            } else {
                // Scaling by exp(h) and exp(-h) shifts ln c by h either way, so dividing by 2h
                // gives the derivative with respect to ln c.
                p.w.cp(j) *= std::exp(h);
                m.w.cp(j) *= std::exp(-h);
            }
            cr_cp(p.r, 1, 1, p.w);
            cr_cp(m.r, 1, 1, m.w);
            for (i64 i = 1; i <= 4; ++i) {
                const double ref = (p.w.kin_src(i) - m.w.kin_src(i)) / (2 * h);
                // The small absolute term keeps the tolerance above zero where the reference is 0,
                // as in the water row.
                EXPECT_NEAR(t.w.dkin_src(i, j), ref, 1e-6 * std::abs(ref) + 1e-25) << i << "," << j;
            }
        }
    }
}

TEST(KineticBlock, DissolutionIsCappedByTheAmountPresent) {
    Calcite t;
    t.w.cp(3) = 1e-5;
    t.w.kin_start(1) = 1e-9;
    cr_cp(t.r, 1, 1, t.w);
    // The rate that would use up the starting amount within one step of 1000: 1e-9 / 294, about
    // 3.4e-12.
    const double rmax = 1e-9 / (1000.0 * 0.3 * 0.98);
    EXPECT_NEAR(t.w.rate(1), rmax, 1e-12 * rmax);
    Calcite absent;
    absent.w.cp(3) = 1e-5;
    absent.w.kin_start(1) = 0.0;
    cr_cp(absent.r, 1, 1, absent.w);
    EXPECT_EQ(absent.w.rate(1), 0.0);
}

TEST(KineticBlock, RepeatedUpwardCrossingsAreDamped) {
    Calcite t;
    t.r.chs.dispre(1) = 1;
    const double below = 1e-5, above = 1e-1;
    double last = 1.0;
    for (i64 it = 1; it <= 14; ++it) {
        t.w.cp(3) = it % 2 ? below : above;
        // The same workspace is passed each time because the damping depends on the previous ratio
        // and the crossing count kept in it.
        cr_cp(t.r, 1, it, t.w);
        const double raw = t.omega() * t.w.cp(3) / 1e-3;
        // crossings happen at the even iterations; the sixth one is iteration 12
        if (it < 12) EXPECT_NEAR(t.w.omega(1), raw, 1e-12 * raw) << it;
        else EXPECT_NEAR(t.w.omega(1), last + (1.0 - last) / 1.1, 1e-12) << it;
        // Keeps the ratio as cr_cp left it, damped or not. Iteration 12 starts from 0.016 and
        // gives 0.016 + 0.984 / 1.1 = 0.911; iteration 13 starts from that and gives 0.992,
        // whatever the raw ratio is.
        last = t.w.omega(1);
    }
    // ca+2 is still at the supersaturated value, so it is the iteration number 1 that resets the
    // count.
    cr_cp(t.r, 1, 1, t.w);   // a new solve clears the count
    EXPECT_EQ(t.w.omega_cross(1), 0);
}
