// Sinks and sources: time tables, injection, production by phase split,
// deliverability and wellhead-pressure wells, and their Jacobian entries.
#include <gtest/gtest.h>

#include <cmath>

#include "assembly_fixture.hpp"
#include "common/messages.hpp"

namespace {

using kx::i64;
using kx::test::Mini;

// Two aqueous elements side by side; nogn sources.
void pair(Mini& m, double x3a = 0.01, double x3b = 0.012) {
    m.element(1, "AA  1", 1, 10.0, 0.1, 1.013e7, 0.05, x3a, 41.3);
    m.element(2, "AA  2", 1, 12.0, 0.12, 1.0237e7, 0.06, x3b, 46.7);
    m.connection(1, 1, 2, 0.5, 0.5, 2.0, 0.0, 1);
}

void mop(Mini& m, int k, i64 v) { m.r().drv.svz.mop[static_cast<std::size_t>(k)] = v; }
double word(Mini& m, i64 n, i64 s, i64 p, i64 w) { return m.r().fl.phase(n, s, p, w, m.r().drv.nn.phase_words); }

// ---- time tables -------------------------------------------------------------------

struct TabCase {
    i64 mop12;
    double t0, dt;
    double g, h;   // expected rate and enthalpy over the step
};

// Table: times 0, 100, 250, 1000 s; rates 1, 3, 2, 5 kg/s; enthalpies 1e5 .. 4e5 J/kg.
TEST(SourceTimeTable, RateAndEnthalpyOverTheStep) {
    const std::vector<TabCase> cases = {
        // linear: mean of the interpolated end values, Q(50) = 2, Q(450) = 2 + 200/750 * 3 = 2.8
        {0, 50.0, 400.0, 0.5 * (2.0 + 2.8), 0.5 * (1.5e5 + (3.0e5 + 200.0 / 750.0 * 1e5))},
        // step: mean of the two interval rates, not the time average
        {1, 50.0, 400.0, 0.5 * (1.0 + 2.0), 0.5 * (1.0e5 + 3.0e5)},
        // rigorous step: (1*50 + 3*150 + 2*200) / 400, enthalpy weighted by the mass
        {2, 50.0, 400.0, 900.0 / 400.0, (50.0 * 1e5 + 450.0 * 2e5 + 400.0 * 3e5) / 900.0},
        // rigorous step inside one interval: that interval's values
        {2, 120.0, 100.0, 3.0, 2.0e5},
        // a step ending exactly at the last table time uses the last interval
        {2, 250.0, 750.0, 2.0, 3.0e5},
        {1, 250.0, 750.0, 2.0, 3.0e5},
        // other option values give no rate
        {3, 50.0, 400.0, 0.0, 0.0},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE("MOP(12) = " + std::to_string(c.mop12) + ", t0 = " + std::to_string(c.t0));
        Mini m(2, 1, 1);
        pair(m);
        m.source(1, 1, "COM1A", 1, 0.0, 7.0e4);
        m.table(1, {0.0, 100.0, 250.0, 1000.0}, {1.0, 3.0, 2.0, 5.0}, {1e5, 2e5, 3e5, 4e5});
        mop(m, 12, c.mop12);
        m.start();
        m.r().drv.cyc.sumtim = c.t0;
        m.r().drv.dtdm.deltex = c.dt;
        m.r().drv.dtdm.fordex = c.dt;
        kx::flow::multi(m.r());
        EXPECT_EQ(m.r().flw.konit.fail, 0);
        EXPECT_NEAR(m.r().flw.g16(1), c.g, 1e-12);
        EXPECT_NEAR(m.r().drv.g7(1), c.g, 1e-12);
        EXPECT_NEAR(m.r().drv.g8(1), c.h, 1e-6);
    }
}

TEST(SourceTimeTable, RigorousStepReproducesTheIntegralOverManySteps) {
    Mini m(2, 1, 1);
    pair(m);
    m.source(1, 1, "COM1 ", 1, 0.0, 0.0);
    const std::vector<double> t = {0.0, 70.0, 130.0, 400.0, 900.0}, q = {2.0, -1.0, 4.0, 0.5, 9.0};
    m.table(1, t, q);
    mop(m, 12, 2);
    m.start();
    // integral of the step function over [0, 900]: 2*70 - 60 + 4*270 + 0.5*500
    const double integral = 140.0 - 60.0 + 1080.0 + 250.0;
    double mass = 0.0, time = 0.0;
    for (double dt : {33.0, 91.0, 200.0, 17.0, 300.0, 259.0}) {
        m.r().drv.cyc.sumtim = time;
        m.r().drv.dtdm.deltex = dt;
        m.r().drv.dtdm.fordex = dt;
        kx::flow::multi(m.r());
        ASSERT_EQ(m.r().flw.konit.fail, 0);
        mass += m.r().flw.g16(1) * dt;
        time += dt;
    }
    EXPECT_DOUBLE_EQ(time, 900.0);
    EXPECT_NEAR(mass, integral, 1e-9 * integral);
}

TEST(SourceTimeTable, StepOutsideTheTableFailsAndLeavesLaterSourcesUnassembled) {
    Mini m(2, 1, 2);
    pair(m);
    m.source(1, 1, "COM1 ", 1, 0.0, 0.0);
    m.table(1, {0.0, 1000.0}, {1.0, 1.0});
    m.source(2, 2, "COM1 ", 1, 3.0, 1.0e5);
    mop(m, 12, 0);
    m.start();
    m.r().drv.cyc.kcyc = 7;
    m.r().drv.cyc.sumtim = 900.0;
    m.r().drv.dtdm.deltex = 150.0;
    m.r().drv.dtdm.fordex = 150.0;
    // the accumulation terms alone: the same assembly without sources and connections
    m.r().drv.nn.nogn = 0;
    m.r().drv.nn.ncon = 0;
    kx::flow::multi(m.r());
    const std::vector<double> acc(m.r().flw.p4.data(), m.r().flw.p4.data() + 8);
    m.r().drv.nn.nogn = 2;
    m.r().drv.nn.ncon = 1;
    m.r().drv.contst.rerm = 0.123;
    m.r().flw.g16.resize(2, -99.0);
    const auto before = m.listing().size();
    kx::flow::multi(m.r());
    EXPECT_EQ(m.r().flw.konit.fail, 3);
    EXPECT_EQ(m.r().flw.g16(2), -99.0);       // the second source was not reached
    EXPECT_EQ(m.r().drv.ammis.nz, 2 * 16);    // diagonal blocks only
    EXPECT_EQ(m.r().drv.contst.rerm, 0.123);  // no residual maximum formed
    // p4 holds the accumulation terms alone (no source, no connection term)
    for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(m.r().flw.p4(k + 1), acc[static_cast<std::size_t>(k)]) << k;
    const auto& l = m.listing();
    ASSERT_GE(l.size(), before + 2);
    EXPECT_EQ(l[before], " 0.105000E+04 IS OUTSIDE THE RANGE  ( 0.0000E+00, 0.1000E+04)");
    EXPECT_EQ(l[before + 1],
              " AT KCYC =    7 EXCEED GENERATION TIME TABLE AT ELEMENT AA  1 (SOURCE SRC1 ) -- WILL REDUCE DELTE");
}

TEST(SourceTimeTable, TabulatedEnthalpyAndRestoreOfTheInputEnthalpy) {
    Mini m(2, 1, 1);
    pair(m);
    // blank table flag: production first (phase split writes the flowing enthalpy),
    // then injection gets the input enthalpy back; a zero rate keeps what is there.
    m.source(1, 1, "COM1 ", 1, 0.0, 8.0e4);
    m.table(1, {0.0, 100.0, 200.0, 300.0}, {-1.0, 2.0, 0.0, 0.0});
    mop(m, 12, 1);
    m.start();
    auto step = [&](double t0) {
        m.r().drv.cyc.sumtim = t0;
        m.r().drv.dtdm.deltex = 10.0;
        m.r().drv.dtdm.fordex = 10.0;
        kx::flow::multi(m.r());
    };
    step(10.0);
    const double hl = word(m, 1, m.r().drv.nn.neq + 1, 2, 5);   // produced: the aqueous enthalpy
    EXPECT_DOUBLE_EQ(m.r().drv.g8(1), hl);
    step(110.0);
    EXPECT_DOUBLE_EQ(m.r().drv.g8(1), 8.0e4);
    m.r().drv.g8(1) = 1.234e5;
    step(210.0);
    EXPECT_DOUBLE_EQ(m.r().flw.g16(1), 0.0);
    EXPECT_DOUBLE_EQ(m.r().drv.g8(1), 1.234e5);
}

// ---- injection and production ----------------------------------------------------------

// Change of the residuals by the sources of an assembly, relative to the same
// assembly without sources.
std::vector<double> source_terms(Mini& m) {
    const i64 nogn = m.r().drv.nn.nogn, n = m.r().drv.bc * m.r().drv.nn.neq;
    m.r().drv.nn.nogn = 0;
    kx::flow::multi(m.r());
    std::vector<double> a(m.r().flw.p4.data(), m.r().flw.p4.data() + n);
    m.r().drv.nn.nogn = nogn;
    kx::flow::multi(m.r());
    for (i64 k = 0; k < n; ++k) a[static_cast<std::size_t>(k)] = m.r().flw.p4(k + 1) - a[static_cast<std::size_t>(k)];
    return a;
}

TEST(SourceInjection, ComponentsAndHeatEnterTheirRows) {
    struct C {
        const char* type;
        i64 code;
        i64 neq;
    };
    for (const C& c : std::vector<C>{{"COM1 ", 1, 4}, {"COM2 ", 2, 4}, {"COM3 ", 3, 4}, {"HEAT ", 4, 4}, {"COM3 ", 3, 3},
                                     {"HEAT ", 4, 3}}) {
        SCOPED_TRACE(std::string(c.type) + " NEQ " + std::to_string(c.neq));
        Mini m(2, 1, 1, c.neq);
        pair(m);
        m.source(1, 2, c.type, c.code, 0.7, 2.5e5);
        m.start();
        const auto d = source_terms(m);
        const double fac = 1.0e4 / 12.0;
        for (i64 k = 1; k <= c.neq; ++k) {
            double want = 0.0;
            if (k == c.code && c.code <= c.neq) want = -fac * 0.7;
            if (k == 4 && c.code < 4) want = -fac * 0.7 * 2.5e5;   // injected enthalpy
            EXPECT_NEAR(d[static_cast<std::size_t>(c.neq + k - 1)], want, 1e-9 * std::fabs(want) + 1e-12) << k;
            EXPECT_EQ(d[static_cast<std::size_t>(k - 1)], 0.0);
        }
    }
}

TEST(SourceProduction, PhaseSplitByMobilityOrByMassInPlace) {
    // Two-phase element with gas below its residual saturation: immobile gas.
    for (i64 mop9 : {0, 1, 2}) {
        SCOPED_TRACE("MOP(9) = " + std::to_string(mop9));
        Mini m(2, 1, 1);
        m.element(1, "AA  1", 1, 10.0, 0.1, 1.013e7, 0.05, 10.03, 41.3);
        m.element(2, "AA  2", 1, 12.0, 0.12, 1.0237e7, 0.06, 0.01, 46.7);
        m.connection(1, 1, 2, 0.5, 0.5, 2.0, 0.0, 1);
        m.source(1, 1, "COM1 ", 1, -0.4, 0.0);
        mop(m, 9, mop9);
        m.start();
        const auto d = source_terms(m);
        const double fac = 1.0e4 / 10.0;
        double w[4] = {0, 0, 0, 0}, W = 0.0;
        for (i64 p = 1; p <= 3; ++p) {
            const double S = word(m, 1, 1, p, 1), kr = word(m, 1, 1, p, 2), mu = word(m, 1, 1, p, 3),
                         rho = word(m, 1, 1, p, 4);
            w[p] = mop9 == 0 ? (mu == 0.0 ? 0.0 : kr * rho / mu) : mop9 == 1 ? S * rho : 0.0;
            W += w[p];
        }
        if (mop9 == 0) { EXPECT_EQ(w[1], 0.0); }  // immobile gas is not produced
        if (mop9 == 1) { EXPECT_GT(w[1], 0.0); }  // ... unless by mass in place
        for (i64 k = 1; k <= 3; ++k) {
            double x = 0.0;
            for (i64 p = 1; p <= 3; ++p) x += (W == 0.0 ? 0.0 : w[p] / W) * word(m, 1, 1, p, 6 + k);
            EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fac * 0.4 * x, 1e-9 * fac * 0.4) << k;
        }
        double h = 0.0;
        for (i64 p = 1; p <= 3; ++p) h += (W == 0.0 ? 0.0 : w[p] / W) * word(m, 1, 1, p, 5);
        EXPECT_NEAR(d[3], fac * 0.4 * h, 1e-9 * fac * 0.4 * 3e5);
        // mass leaves: the produced components add up to the rate
        EXPECT_NEAR(d[0] + d[1] + d[2], mop9 == 2 ? 0.0 : fac * 0.4, 1e-9 * fac);
    }
}

TEST(SourceProduction, ProductionWithAnEnthalpyTableIsARemovalWithoutJacobianEntries) {
    Mini m(2, 1, 1);
    pair(m);
    m.source(1, 1, "COM2E", 2, 0.0, 0.0);
    m.table(1, {0.0, 1.0e6}, {-0.2, -0.2}, {3.0e5, 3.0e5});
    m.start();
    const auto d = source_terms(m);
    const double fac = 1.0e4 / 10.0;
    EXPECT_NEAR(d[1], fac * 0.2, 1e-12);
    EXPECT_NEAR(d[3], fac * 0.2 * 3.0e5, 1e-6);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[2], 0.0);
}

TEST(SourceOddTypes, VolumeSourcesAddNothingAndTakeNoStaleTerms) {
    Mini m(2, 1, 2);
    pair(m);
    // a production source fills the source-term matrix just before the VOL. source
    m.source(1, 2, "COM1 ", 1, -0.3, 0.0);
    m.source(2, 1, "VOL. ", 7, 0.5, 0.0);
    m.start();
    const auto d = source_terms(m);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d[static_cast<std::size_t>(k)], 0.0) << k;
    std::string w;
    EXPECT_LE(m.check_jacobian(1e-6, &w, true), 1.0) << w;
}

TEST(SourceOddTypes, SourcesOfMissingComponentsAreRejected) {
    for (const char* t : {"COM4 ", "COM5 ", "COM6 "}) {
        Mini m(2, 1, 1);
        pair(m);
        m.source(1, 1, t, t[3] - '0', 0.5, 0.0);
        m.start();
        EXPECT_THROW(kx::flow::multi(m.r()), kx::RunStop) << t;
    }
}

TEST(SourceOddTypes, SourcesAtUnknownOrInactiveElementsAddNothing) {
    Mini m(3, 2, 2, 4, 6, 2);
    pair(m);
    m.element(3, "AA  3", 1, 0.0, 0.1, 1.0e7, 0.05, 0.01, 41.3);
    m.connection(2, 2, 3, 0.5, 0.5, 2.0, 0.0, 1);
    m.source(1, 0, "COM1 ", 1, 0.5, 0.0);
    m.source(2, 3, "COM1 ", 1, 0.5, 0.0);
    m.start();
    const auto d = source_terms(m);
    for (double x : d) EXPECT_EQ(x, 0.0);
}

}  // namespace
