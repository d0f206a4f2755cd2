// Connection and accumulation terms against closed forms: hydrostatic rest,
// Darcy flow, heat conduction and radiation, the signs of gravity and
// capillary flow; the triplet layout, inactive elements, zero porosity and
// the residual maximum.
#include <gtest/gtest.h>

#include <cmath>

#include "assembly_fixture.hpp"
#include "common/fixed_format.hpp"

namespace {

using kx::i64;
using kx::test::Mini;

void mop(Mini& m, int k, i64 v) { m.r().drv.svz.mop[static_cast<std::size_t>(k)] = v; }
double word(Mini& m, i64 n, i64 s, i64 p, i64 w) { return m.r().fl.phase(n, s, p, w, m.r().drv.nn.phase_words); }

TEST(ConnectionTerms, HydrostaticColumnAtRestCarriesNoFlow) {
    // element 1 above element 2 (the line from 1 to 2 points along gravity)
    Mini m(2, 1);
    const double d1 = 3.0, d2 = 2.0;
    m.element(1, "HH  1", 1, 10.0, 0.1, 1.0e7, 0.05, 0.01, 45.0);
    m.element(2, "HH  2", 1, 10.0, 0.1, 1.05e7, 0.05, 0.01, 45.0);
    m.connection(1, 1, 2, d1, d2, 4.0, 1.0, 3);
    m.start();
    // hydrostatic pressure of element 2 for the mean density of the two elements
    for (int it = 0; it < 30; ++it) {
        const double rho = 0.5 * (word(m, 1, 1, 2, 4) + word(m, 2, 1, 2, 4));
        m.r().flw.p2(5) = 1.0e7 + 9.81 * rho * (d1 + d2) - m.r().drv.p1(5);
        m.props();
    }
    kx::flow::multi(m.r());
    // reference: the flow of a 1 Pa excess over the same connection
    const double rho = word(m, 2, 1, 2, 4), mu = word(m, 2, 1, 2, 3);
    const double per_pa = 4.0 * 1e-13 * rho / mu / (d1 + d2);
    EXPECT_LT(std::fabs(m.r().flw.compo(2)), 1e-6 * per_pa);
    EXPECT_EQ(m.r().flw.compo(1), 0.0);   // no gas
}

TEST(ConnectionTerms, DarcyFlowBetweenTwoElements) {
    struct C {
        i64 mop11;
        double k1, k2, want_k;
    };
    const double d1 = 0.4, d2 = 0.6, D = 1.0;
    const std::vector<C> cases = {
        {0, 1e-13, 3e-13, 3e-13},                              // upstream permeability (element 2)
        {2, 1e-13, 3e-13, D / (d1 / 1e-13 + d2 / 3e-13)},      // distance-weighted harmonic mean
        {4, 1e-13, 3e-13, D / (d1 / 1e-13 + d2 / 3e-13)},      // harmonic mean of k kr / mu (kr = 1, equal mu)
    };
    for (const C& c : cases) {
        SCOPED_TRACE("MOP(11) = " + std::to_string(c.mop11));
        Mini m(2, 1);
        m.rock(2, 2600.0, 0.1, c.k2, 2.5, 920.0);
        m.r().drv.solid.per[1][1] = c.k1;
        m.element(1, "DD  1", 1, 10.0, 0.1, 1.0e7, 0.05, 0.01, 45.0);
        m.element(2, "DD  2", 2, 10.0, 0.1, 1.0e7 + 2.0e4, 0.05, 0.01, 45.0);
        m.connection(1, 1, 2, d1, d2, 3.0, 0.0, 1);
        mop(m, 11, c.mop11);
        m.start();
        kx::flow::multi(m.r());
        const double P1 = m.r().drv.p1(1) + m.r().flw.p2(1), P2 = m.r().drv.p1(5) + m.r().flw.p2(5);
        const double rho = word(m, 2, 1, 2, 4), mu = word(m, 2, 1, 2, 3);
        double want = 3.0 * c.want_k * rho / mu * (P2 - P1) / D;
        if (c.mop11 == 4) {
            // the harmonic mean takes each element's own viscosity
            const double mu1 = word(m, 1, 1, 2, 3);
            want = 3.0 * D / (d1 * mu1 / c.k1 + d2 * mu / c.k2) * rho * (P2 - P1) / D;
        }
        EXPECT_GT(want, 0.0);   // into element 1, from the higher pressure
        EXPECT_NEAR(m.r().flw.compo(2), want, 1e-9 * want);
        EXPECT_NEAR(m.r().flw.solute1(2), m.r().flw.compo(2) / (3.0 * rho), 1e-9 * std::fabs(m.r().flw.solute1(2)));
        // water flow into element 1 leaves its residual: R = M - M_old - FAC F
        EXPECT_NEAR(m.r().flw.c8(1), want * word(m, 2, 1, 2, 5), 1e-6 * std::fabs(want * word(m, 2, 1, 2, 5)));
    }
}

TEST(ConnectionTerms, GravityAndCapillarySigns) {
    // equal pressures, element 1 above element 2: liquid falls out of element 1
    {
        Mini m(2, 1);
        m.element(1, "GG  1", 1, 10.0, 0.1, 1.0e7, 0.05, 0.01, 45.0);
        m.element(2, "GG  2", 1, 10.0, 0.1, 1.0e7, 0.05, 0.01, 45.0);
        m.connection(1, 1, 2, 0.5, 0.5, 1.0, 1.0, 3);
        m.start();
        kx::flow::multi(m.r());
        EXPECT_LT(m.r().flw.compo(2), 0.0);
    }
    // horizontal, equal gas pressures, element 1 drier: capillary suction draws
    // liquid into element 1; the gas, without capillary pressure, stays
    {
        Mini m(2, 1);
        m.linear_pcap(1, 1.0e5);
        m.element(1, "CC  1", 1, 10.0, 0.1, 1.0e7, 0.05, 10.6, 45.0);
        m.element(2, "CC  2", 1, 10.0, 0.1, 1.0e7, 0.05, 10.3, 45.0);
        m.connection(1, 1, 2, 0.5, 0.5, 1.0, 0.0, 1);
        m.start();
        kx::flow::multi(m.r());
        EXPECT_LT(word(m, 1, 1, 2, 6), word(m, 2, 1, 2, 6));
        EXPECT_GT(m.r().flw.compo(2), 0.0);
        EXPECT_EQ(m.r().flw.compo(1), 0.0);
    }
}

// Two aqueous elements at one pressure with different temperatures: heat
// conduction alone (no pressure gradient, no gravity).
struct Conduction {
    Mini m{2, 1, 2};
    Conduction(double d1, double d2, double sigma, double k1 = 2.0, double k2 = 3.0) {
        m.rock(1, 2600.0, 0.1, 1e-13, k1, 920.0);
        m.rock(2, 2600.0, 0.1, 1e-13, k2, 920.0);
        m.element(1, "TT  1", 1, 10.0, 0.1, 1.0e7, 0.05, 0.01, 35.3);
        m.element(2, "TT  2", 2, 10.0, 0.1, 1.0e7, 0.05, 0.01, 85.1);
        m.connection(1, 1, 2, d1, d2, 2.5, 0.0, 1, sigma);
        m.r().drv.nn.nogn = 0;
    }
    double T(i64 n) { return m.r().fl.sec(n, 1, m.r().drv.nn.nsec - 1); }
    double heat() {
        kx::flow::multi(m.r());
        return m.r().flw.c8(1);
    }
};

TEST(ConnectionTerms, ConductionRadiationAndTheirCombination) {
    const double sb = 5.6687e-8;
    {   // harmonic mean of the wet conductivities
        Conduction c(0.3, 0.7, 0.0);
        c.m.start();
        const double want = 2.5 * (1.0 / (0.3 / 2.0 + 0.7 / 3.0)) * (c.T(2) - c.T(1));
        EXPECT_NEAR(c.heat(), want, 1e-9 * want);
    }
    {   // a boundary connection (DEL2 = 0) uses the first element's conductivity
        Conduction c(0.5, 0.0, 0.0);
        c.m.start();
        const double want = 2.5 * 2.0 * (c.T(2) - c.T(1)) / 0.5;
        EXPECT_NEAR(c.heat(), want, 1e-9 * want);
    }
    {   // negative emittance: radiation alone
        Conduction c(0.3, 0.7, -0.7);
        c.m.start();
        const double a = c.T(2) + 273.15, b = c.T(1) + 273.15;
        const double want = 2.5 * sb * 0.7 * (a * a * a * a - b * b * b * b);
        EXPECT_NEAR(c.heat(), want, 1e-9 * want);
    }
    {   // positive emittance: both
        Conduction c(0.3, 0.7, 0.7);
        c.m.start();
        const double a = c.T(2) + 273.15, b = c.T(1) + 273.15;
        const double want = 2.5 * (1.0 / (0.3 / 2.0 + 0.7 / 3.0)) * (c.T(2) - c.T(1)) +
                            2.5 * sb * 0.7 * (a * a * a * a - b * b * b * b);
        EXPECT_NEAR(c.heat(), want, 1e-9 * want);
    }
}

TEST(ConnectionTerms, ConductivityInterpolatedInLiquidSaturation) {
    for (i64 mop10 : {0, 1}) {
        Conduction c(0.5, 0.5, 0.0);
        c.m.r().drv.soli.cdry[1] = 1.0;   // wet 2.0
        c.m.r().drv.soli.cdry[2] = 3.0;   // wet = dry
        c.m.element(1, "TT  1", 1, 10.0, 0.1, 1.0e7, 0.05, 10.36, 35.3);
        mop(c.m, 10, mop10);
        c.m.start();
        const double sl = 1.0 - word(c.m, 1, 1, 1, 1);
        const double k1 = 1.0 + (mop10 == 0 ? std::sqrt(sl) : sl) * (2.0 - 1.0);
        const double want = 2.5 * (1.0 / (0.5 / k1 + 0.5 / 3.0)) * (c.T(2) - c.T(1));
        EXPECT_NEAR(c.heat(), want, 1e-9 * want) << mop10;
    }
}

TEST(ConnectionTerms, ConductivityFactorTablesOfEachSource) {
    // source 1 in element 2 with factors 1 -> 3 over [0, 2e4] s; source 2 in
    // element 1 with the constant factor 4. At the step end t = 1e4 s element 2
    // has factor 2 and element 1 factor 4: each source reads its own table.
    Conduction c(0.5, 0.5, 0.0);
    auto& d = c.m.r().drv;
    d.nn.nogn = 2;
    c.m.source(1, 2, "HEAT ", 4, 0.0, 0.0);
    c.m.source(2, 1, "HEAT ", 4, 0.0, 0.0);
    d.kthtable(1) = 2;
    d.kthtable(2) = 2;
    d.efkth = {0, 0.0, 2.0e4, 0.0, 2.0e4, 0, 0, 0, 0, 0, 0, 1.0, 3.0, 4.0, 4.0, 0, 0, 0, 0, 0, 0};
    c.m.start();
    d.cyc.sumtim = 0.0;
    d.dtdm.deltex = 1.0e4;
    const double want = 2.5 * (1.0 / (0.5 / (2.0 * 4.0) + 0.5 / (3.0 * 2.0))) * (c.T(2) - c.T(1));
    EXPECT_NEAR(c.heat(), want, 1e-9 * want);
}

TEST(ConductivityFactor, InterpolationAndTableEnds) {
    Mini m(1, 0, 1);
    auto& d = m.r().drv;
    d.kthtable(1) = 3;
    d.efkth = {0, 10.0, 20.0, 40.0, 0, 0, 0, 0, 0, 0, 0, 1.0, 2.0, 0.5, 0, 0, 0, 0, 0, 0, 0};
    struct C {
        double t, f;
    };
    for (const C& c : std::vector<C>{{10.0, 1.0}, {15.0, 1.5}, {30.0, 1.25}, {40.0, 0.5}, {9.0, 1.0}, {41.0, 1.0}}) {
        double K = 2.0;
        kx::flow::kthermfac(m.r(), 1, 0, c.t, K);
        EXPECT_DOUBLE_EQ(K, 2.0 * c.f) << c.t;
    }
}

TEST(AssemblyLayout, InactiveElementsUnknownNamesAndTripletCount) {
    // elements 1, 2 active, 3 inactive; connections 1-2, 2-3, 0-1 (unknown name)
    Mini m(3, 3, 0, 4, 6, 2);
    m.element(1, "LL  1", 1, 10.0, 0.1, 1.013e7, 0.05, 0.01, 41.3);
    m.element(2, "LL  2", 1, 10.0, 0.1, 1.0237e7, 0.06, 0.012, 46.7);
    m.element(3, "LL  3", 1, 10.0, 0.1, 1.0561e7, 0.04, 0.008, 52.1);
    m.connection(1, 1, 2, 0.5, 0.5, 2.0, 1.0, 3);
    m.connection(2, 2, 3, 0.5, 0.5, 2.0, 1.0, 3);
    m.connection(3, 0, 1, 0.5, 0.5, 2.0, 1.0, 3);
    m.start();
    kx::flow::multi(m.r());
    EXPECT_EQ(m.r().drv.ammis.nz, 2 * 16 + 2 * 16);
    // the diagonal blocks come first, row by row, the same slot on every call
    for (i64 n = 1; n <= 2; ++n)
        for (i64 k = 1; k <= 4; ++k)
            for (i64 j = 1; j <= 4; ++j) {
                const i64 z = (n - 1) * 16 + (k - 1) * 4 + j;
                EXPECT_EQ(m.r().flw.l1(z), (n - 1) * 4 + k);
                EXPECT_EQ(m.r().flw.l2(z), (n - 1) * 4 + j);
            }
    // then two triplets per row and column: (row of 1, column of 2), (row of 2, column of 1)
    EXPECT_EQ(m.r().flw.l1(33), 1);
    EXPECT_EQ(m.r().flw.l2(33), 5);
    EXPECT_EQ(m.r().flw.l1(34), 5);
    EXPECT_EQ(m.r().flw.l2(34), 1);
    std::string w;
    EXPECT_LE(m.check_jacobian(1e-6, &w, true), 1.0) << w;
    // the inactive element enters through its fixed state: removing its
    // connection changes the residual of element 2
    const double with = m.r().flw.p4(5);
    m.r().drv.c1(2) = 0;
    kx::flow::multi(m.r());
    EXPECT_NE(m.r().flw.p4(5), with);
    EXPECT_EQ(m.r().drv.ammis.nz, 64);
}

TEST(AssemblyLayout, ZeroPorosityElementHasUnitMassDiagonalAndRockHeat) {
    Mini m(1, 0);
    m.element(1, "ZZ  1", 1, 10.0, 0.0, 1.013e7, 0.05, 0.01, 41.3);
    m.start();
    kx::flow::multi(m.r());
    for (i64 k = 1; k <= 3; ++k) {
        EXPECT_EQ(m.r().flw.l3((k - 1) * 4 + k), 1.0);
        EXPECT_EQ(m.r().flw.p4(k), 0.0);   // no mass in place
    }
    // energy row: rock heat (1 - phi) C_R rho_R per kelvin
    EXPECT_NEAR(m.r().flw.l3(16), -2600.0 * 920.0, 1e-6 * 2600.0 * 920.0);
}

TEST(AssemblyLayout, LargestScaledResidualFirstOfTiesAndTheAbsoluteScale) {
    Mini m(2, 0, 0, 4);
    m.element(1, "RR  1", 1, 10.0, 0.1, 1.013e7, 0.05, 0.01, 41.3);
    m.element(2, "RR  2", 1, 10.0, 0.1, 1.013e7, 0.05, 0.01, 41.3);
    m.start();
    kx::flow::multi(m.r());   // p5 = 0: R = M
    std::vector<double> M(m.r().flw.p4.data(), m.r().flw.p4.data() + 8);
    // rows 2 and 3 of element 1 and row 2 of element 2 at scaled residual 1,
    // the energy rows below it
    for (i64 k = 1; k <= 8; ++k) m.r().flw.p5(k) = 0.9 * M[static_cast<std::size_t>(k - 1)];
    m.r().flw.p5(2) = m.r().flw.p5(3) = 0.5 * M[1];
    m.r().flw.p5(3) = 0.5 * M[2];
    m.r().flw.p5(6) = 0.5 * M[5];
    kx::flow::multi(m.r());
    EXPECT_DOUBLE_EQ(m.r().drv.contst.rerm, 1.0);
    EXPECT_EQ(m.r().drv.contst.nerm, 1);
    EXPECT_EQ(m.r().drv.contst.kerm, 2);
    // an accumulation below RE2 scales by RE2 instead
    for (i64 k = 1; k <= 8; ++k) m.r().flw.p5(k) = M[static_cast<std::size_t>(k - 1)];
    m.r().flw.p5(7) = 0.0;
    m.r().drv.contst.re2 = 10.0 * M[6];
    kx::flow::multi(m.r());
    EXPECT_NEAR(m.r().drv.contst.rerm, 0.1, 1e-15);
    EXPECT_EQ(m.r().drv.contst.nerm, 2);
    EXPECT_EQ(m.r().drv.contst.kerm, 3);
}

}  // namespace

namespace {

TEST(ConnectionTerms, AdvectiveAreaFactorsOfNegativePermeabilityDirections) {
    // flow from element 2 (upstream) into element 1, both two-phase; the liquid
    // flow of each ISOT against that of ISOT 1 (same isotropic permeability)
    auto liquid_and_gas = [](i64 isot, i64 mop8) {
        Mini m(2, 1);
        m.r().drv.rpcap.rp[6][1] = 0.37;
        m.r().drv.rpcap.rp[7][1] = 0.5;
        m.element(1, "AF  1", 1, 10.0, 0.1, 1.0e7, 0.05, 10.35, 45.0);
        m.element(2, "AF  2", 1, 10.0, 0.1, 1.0e7 + 3.0e4, 0.05, 10.25, 45.0);
        m.connection(1, 1, 2, 0.5, 0.5, 2.0, 0.0, isot);
        m.r().drv.svz.mop[8] = mop8;
        m.start();
        kx::flow::multi(m.r());
        struct R {
            double liq, gas, s2, kr1, kr2;
        };
        return R{m.r().flw.compo(2), m.r().flw.compo(1), word(m, 2, 1, 2, 1), word(m, 1, 1, 2, 2), word(m, 2, 1, 2, 2)};
    };
    const auto ref = liquid_and_gas(1, 0);
    ASSERT_GT(ref.liq, 0.0);
    ASSERT_GT(ref.gas, 0.0);
    struct C {
        i64 isot, mop8;
        double factor;
    };
    const std::vector<C> cases = {{-1, 0, ref.s2},       {-4, 0, ref.kr2}, {-7, 0, 0.37},
                                  {-1, 1, 0.37},         {-16, 0, 1.0},    {-2, 2, ref.s2 * 0.5},
                                  {-13, 0, ref.kr1 / ref.kr2}};
    for (const C& c : cases) {
        const auto v = liquid_and_gas(c.isot, c.mop8);
        EXPECT_NEAR(v.liq / ref.liq, c.factor, 1e-12) << c.isot << " " << c.mop8;
        EXPECT_DOUBLE_EQ(v.gas, ref.gas) << c.isot;   // other phases keep the full area
    }
}

}  // namespace
