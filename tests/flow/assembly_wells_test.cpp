// Deliverability wells (one layer and layered with the fluid-column
// correction), wellhead-pressure wells on a flowing-pressure table, and the
// Jacobian entries of every kind of source.
#include <gtest/gtest.h>

#include <cmath>

#include "assembly_fixture.hpp"

namespace {

using kx::i64;
using kx::test::Mini;

void mop(Mini& m, int k, i64 v) { m.r().drv.svz.mop[static_cast<std::size_t>(k)] = v; }
double word(Mini& m, i64 n, i64 s, i64 p, i64 w) { return m.r().fl.phase(n, s, p, w, m.r().drv.nn.phase_words); }
double mobility_weight(Mini& m, i64 n, i64 p) {
    const double mu = word(m, n, 1, p, 3);
    return mu == 0.0 ? 0.0 : word(m, n, 1, p, 2) * word(m, n, 1, p, 4) / mu;
}

void deliverability(Mini& m, i64 src, i64 n, double pi, double pwb, double dz, i64 layers) {
    m.source(src, n, "DELV ", 5, pi, pwb);
    m.r().drv.g13(src) = pi;
    m.r().drv.g14(src) = pwb;
    m.r().drv.g15(src) = dz;
    m.r().drv.g6(src) = layers;
}

TEST(DeliverabilityWell, RateFromProductivityIndexAndBottomholePressure) {
    // two-phase element with capillary pressure: both phases flow into the well
    Mini m(1, 0, 1);
    m.linear_pcap(1, 5.0e4);
    m.element(1, "WW  1", 1, 50.0, 0.2, 1.2e7, 0.02, 10.6, 55.3);
    const double pi = 2.0e-12, pwb = 1.15e7;
    deliverability(m, 1, 1, pi, pwb, 10.0, 1);
    m.start();
    kx::flow::multi(m.r());
    const double P = m.r().drv.p1(1) + m.r().flw.p2(1);
    double g = 0.0;
    for (i64 p = 1; p <= 3; ++p) g -= pi * mobility_weight(m, 1, p) * std::max(0.0, word(m, 1, 1, p, 6) + P - pwb);
    ASSERT_LT(g, 0.0);
    // g7 holds the rate of the last perturbed state; the state-1 rate is g7 of a
    // well without the perturbations, which differ by less than 1e-6 here
    EXPECT_NEAR(m.r().flw.g16(1), g, 1e-5 * std::fabs(g));
    EXPECT_LT(word(m, 1, 1, 1, 2), 1.0);   // gas is partly mobile in this state
    EXPECT_GT(m.r().flw.g26(1, 1), 0.0);
    EXPECT_NEAR(m.r().flw.g26(1, 1) + m.r().flw.g26(2, 1), 1.0, 1e-12);
}

TEST(DeliverabilityWell, BottomholeAboveTheReservoirGivesNoFlowNeverInjection) {
    Mini m(1, 0, 1);
    m.element(1, "WW  1", 1, 50.0, 0.2, 1.2e7, 0.02, 0.01, 55.3);
    deliverability(m, 1, 1, 2.0e-12, 1.3e7, 10.0, 1);
    m.start();
    kx::flow::multi(m.r());
    EXPECT_EQ(m.r().flw.g16(1), 0.0);
    EXPECT_EQ(m.r().drv.g7(1), 0.0);
}

TEST(DeliverabilityWell, LayerPressuresFollowTheFluidColumn) {
    // three layers of one liquid state: the correction is the hydrostatic
    // weight rho g between layer centres, with the last record as reference
    Mini m(3, 2, 3);
    for (i64 n = 1; n <= 3; ++n)
        m.element(n, "WL  " + std::to_string(n), 1, 20.0, 0.15, 1.1e7, 0.03, 0.005, 48.1);
    m.connection(1, 1, 2, 1.0, 1.5, 5.0, 1.0, 3);
    m.connection(2, 2, 3, 1.5, 2.0, 5.0, 1.0, 3);
    const double dz[] = {2.0, 3.0, 4.0};
    for (i64 k = 1; k <= 3; ++k) deliverability(m, k, k, 1.0e-12, 0.0, dz[k - 1], k == 1 ? 3 : 0);
    m.r().drv.g14(3) = 9.0e6;
    m.start();
    kx::flow::multi(m.r());
    const double gamma = 9.80665 * word(m, 1, 1, 2, 4);
    EXPECT_NEAR(m.r().drv.g14(3), 9.0e6, 0.0);
    EXPECT_NEAR(m.r().drv.g14(2), 9.0e6 + gamma * (4.0 + 3.0) / 2.0, 1e-6);
    EXPECT_NEAR(m.r().drv.g14(1), 9.0e6 + gamma * (4.0 / 2.0 + 3.0 + 2.0 / 2.0), 1e-6);
    // later iterations of the step keep the corrected pressures
    m.r().drv.cyc.iter = 2;
    m.r().drv.g14(3) = 8.0e6;
    const double p1 = m.r().drv.g14(1);
    kx::flow::multi(m.r());
    EXPECT_EQ(m.r().drv.g14(1), p1);
}

TEST(DeliverabilityWell, MixtureWeightOfTwoPhaseLayers) {
    Mini m(2, 1, 2);
    m.element(1, "WL  1", 1, 20.0, 0.15, 1.1e7, 0.03, 10.5, 48.1);
    m.element(2, "WL  2", 1, 20.0, 0.15, 1.12e7, 0.03, 10.2, 49.7);
    m.connection(1, 1, 2, 1.0, 1.0, 5.0, 1.0, 3);
    deliverability(m, 1, 1, 1.0e-12, 0.0, 2.0, 2);
    deliverability(m, 2, 2, 3.0e-12, 9.0e6, 4.0, 0);
    m.start();
    kx::flow::multi(m.r());
    // cumulative phase weights PI * P * kr / mu down the well; gamma of each
    // record from the densities of its own element
    double F[2][4] = {};
    double gam[2];
    for (i64 i = 0; i < 2; ++i) {
        const i64 n = i + 1;
        const double v = m.r().drv.g13(n) * m.r().drv.p1((n - 1) * 4 + 1);
        double num = 0, den = 0;
        for (i64 p = 1; p <= 3; ++p) {
            const double mu = word(m, n, 1, p, 3);
            F[i][p] = (i == 0 ? 0.0 : F[0][p]) + (mu == 0.0 ? 0.0 : word(m, n, 1, p, 2) / mu) * v;
            num += word(m, n, 1, p, 4) * F[i][p];
            den += F[i][p];
        }
        gam[i] = 9.80665 * num / den;
    }
    EXPECT_GT(F[0][1], 0.0);
    EXPECT_NEAR(m.r().drv.g14(1), 9.0e6 + 0.5 * (4.0 * gam[1] + 2.0 * gam[0]), 1e-6);
    EXPECT_NEAR(m.r().flw.g25(2), gam[1], 1e-9 * gam[1]);
}

// ---- wellhead-pressure wells --------------------------------------------------------------

// Table 1: rates g, enthalpies 5e4 and 1.5e6, Pwb = a + b g at both enthalpies.
void wellbore_table(Mini& m, const std::vector<double>& g, double a, double b, double h1 = 5.0e4, double h2 = 1.5e6) {
    auto& d = m.r().drv;
    const i64 ng = static_cast<i64>(g.size()), nh = 2;
    d.g29.resize(1, ng);
    d.g30.resize(1, nh);
    d.g31.resize(1, 0);
    d.g27.resize(1, "WFLO1");
    d.g3a.resize(ng + nh + ng * nh, 0.0);
    for (i64 k = 1; k <= ng; ++k) {
        d.g3a(k) = g[static_cast<std::size_t>(k - 1)];
        for (i64 l = 1; l <= nh; ++l) d.g3a(ng + nh + (k - 1) * nh + l) = a + b * g[static_cast<std::size_t>(k - 1)];
    }
    d.g3a(ng + 1) = h1;
    d.g3a(ng + 2) = h2;
}

struct WellheadRun {
    Mini m{1, 0, 1};
    double gstar = 0.0;
    // Element at P; PI chosen so that the well flows gstar (kg/s) against Pwb = a + b G.
    WellheadRun(const std::vector<double>& g, double target, double a = 6.0e6, double b = 1.0e5) {
        m.element(1, "WH  1", 1, 50.0, 0.2, 1.013e7, 0.02, 0.01, 55.3);
        m.source(1, 1, "FWFLO", 6, 0.0, 0.0);
        m.r().drv.g28(1) = 1;
        wellbore_table(m, g, a, b);
        m.start();
        double lam = 0.0;
        for (i64 p = 1; p <= 3; ++p) lam += mobility_weight(m, 1, p);
        const double P = m.r().drv.p1(1) + m.r().flw.p2(1);
        // G = PI lam (P - a - b G)  =>  PI = G / (lam (P - a - b G))
        m.r().drv.g13(1) = target / (lam * (P - a - b * target));
        gstar = target;
    }
};

TEST(WellheadWell, NewtonIterationFindsTheFlowOfTheTable) {
    WellheadRun w({0.0, 5.0, 12.0, 20.0}, 7.25);
    kx::flow::multi(w.m.r());
    auto& d = w.m.r().drv;
    EXPECT_EQ(w.m.r().flw.konit.fail, 0);
    EXPECT_NEAR(w.m.r().flw.g17(1), w.gstar, 1e-8 * w.gstar);
    EXPECT_NEAR(d.g7(1), -w.gstar, 1e-8 * w.gstar);
    EXPECT_NEAR(w.m.r().flw.g16(1), -w.gstar, 1e-8 * w.gstar);
    EXPECT_NEAR(d.g14(1), 6.0e6 + 1.0e5 * w.gstar, 1e-6);
    // the next call starts from the converged flow
    kx::flow::multi(w.m.r());
    EXPECT_NEAR(w.m.r().flw.g17(1), w.gstar, 1e-8 * w.gstar);
}

TEST(WellheadWell, FirstEstimateOutsideTheTableStartsInsideIt) {
    // rates up to 8 kg/s: the first estimate of 10 kg/s lies outside
    WellheadRun w({0.0, 2.0, 4.0, 8.0}, 3.1);
    kx::flow::multi(w.m.r());
    EXPECT_EQ(w.m.r().flw.konit.fail, 0);
    EXPECT_NEAR(w.m.r().flw.g17(1), w.gstar, 1e-8 * w.gstar);
}

TEST(WellheadWell, EnthalpyOutsideTheTableFailsTheAssembly) {
    WellheadRun w({0.0, 5.0, 12.0, 20.0}, 7.25);
    auto& d = w.m.r().drv;
    d.g3a(5) = 1.0e6;   // enthalpies 1e6 .. 1.5e6: the brine lies below
    const auto before = w.m.listing().size();
    kx::flow::multi(w.m.r());
    EXPECT_EQ(w.m.r().flw.konit.fail, 3);
    EXPECT_EQ(w.m.r().flw.g17(1), 10.0);
    const std::string scr = w.m.screen.str();
    const auto at = scr.find("\n &&& WF &&&   h = 0.");
    ASSERT_NE(at, std::string::npos) << scr;
    EXPECT_EQ(scr.substr(at + 31, 65), " IS OUTSIDE THE RANGE (0.100000E+07,0.150000E+07)   &&&&&&&&&&\n") << scr;
    ASSERT_GT(w.m.listing().size(), before);
    EXPECT_EQ(w.m.listing()[before],
              " at KCYC =    1 exceed *WFLO* table data at element WH  1 (source SRC1 ) -- will reduce DELTEX");
}

TEST(WellheadWell, AFailureFlaggedBeforeTheWellIsReportedAndKept) {
    WellheadRun w({0.0, 5.0, 12.0, 20.0}, 7.25);
    w.m.r().flw.konit.fail = 3;
    kx::flow::multi(w.m.r());
    EXPECT_EQ(w.m.r().flw.konit.fail, 3);
    EXPECT_EQ(w.m.r().flw.g17(1), 10.0);
    const auto& l = w.m.listing();
    EXPECT_EQ(l.back(), " at KCYC =    1 exceed *WFLO* table data at element WH  1 (source SRC1 ) -- will reduce DELTEX");
}

TEST(WellheadWell, NoSolutionInTheTableEndsInTheIterationLimitOrTheRange) {
    // reservoir pressure below the table's Pwb for every rate: no solution
    WellheadRun w({0.0, 5.0, 12.0, 20.0}, 7.25, 1.2e7, 1.0e5);
    w.m.r().drv.g13(1) = 1e-12;
    kx::flow::multi(w.m.r());
    EXPECT_EQ(w.m.r().flw.konit.fail, 3);
}

// ---- Jacobian entries of the sources ------------------------------------------------------

TEST(SourceJacobian, EveryKindOfSourceMatchesDifferencesOfTheResidual) {
    struct C {
        const char* name;
        std::function<void(Mini&)> setup;
    };
    const std::vector<C> cases = {
        {"injection_and_heat",
         [](Mini& m) {
             m.source(1, 1, "COM3 ", 3, 0.3, 7.0e5);
             m.source(2, 2, "HEAT ", 4, 2.0e4, 0.0);
             m.source(3, 2, "COM1A", 1, 0.0, 0.0);
             m.table(3, {0.0, 1.0e6}, {0.1, 0.2}, {2.0e5, 3.0e5});
         }},
        {"production_by_mobility", [](Mini& m) { m.source(1, 1, "COM1 ", 1, -0.2, 0.0); }},
        {"production_by_mass",
         [](Mini& m) {
             mop(m, 9, 1);
             m.source(1, 2, "COM2 ", 2, -0.1, 0.0);
             m.source(2, 1, "MASS ", 1, -0.05, 0.0);
         }},
        {"deliverability",
         [](Mini& m) {
             m.linear_pcap(1, 3.0e4);
             deliverability(m, 1, 1, 3.0e-12, 9.9e6, 5.0, 1);
             deliverability(m, 2, 2, 1.0e-12, 9.5e6, 5.0, 1);
         }},
        {"wellhead", [](Mini& m) {
             m.source(1, 2, "FWFLO", 6, 0.0, 0.0);
             m.r().drv.g28(1) = 1;
             m.r().drv.g13(1) = 4.0e-13;
             wellbore_table(m, {0.0, 3.0, 9.0, 20.0}, 7.0e6, 2.0e5);
         }}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.name);
        Mini m(2, 1, 3);
        m.element(1, "SS  1", 1, 10.0, 0.1, 1.013e7, 0.05, 10.42, 41.3);
        m.element(2, "SS  2", 1, 12.0, 0.12, 1.0237e7, 0.06, 10.35, 46.7);
        m.connection(1, 1, 2, 0.5, 0.5, 2.0, 0.0, 1);
        c.setup(m);
        m.start();
        m.r().drv.cyc.sumtim = 1.0e3;
        kx::flow::multi(m.r());
        ASSERT_EQ(m.r().flw.konit.fail, 0);
        std::string w;
        EXPECT_LE(m.check_jacobian(1e-6, &w, true), 1.0) << w;
        EXPECT_LE(m.check_jacobian(1e-4, &w, false), 1.0) << w;
    }
}

}  // namespace
