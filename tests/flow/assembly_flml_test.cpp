// The saturated/unsaturated assembly variant: isothermal mass balances with
// potentials from the capillary-pressure words, on a single-phase liquid
// whose properties are a smooth function of its pressure (a Richards-type
// medium: saturation of van Genuchten form, kr = S^3, slightly compressible).
#include <gtest/gtest.h>

#include <cmath>

#include "assembly_fixture.hpp"

namespace {

using kx::i64;
using kx::Run;
using kx::test::Mini;

constexpr double kPatm = 1.0e5, kAlpha = 2.0e-4, kN = 2.0, kMu = 1.0e-3;

double sat(double pc) {
    const double m = 1.0 - 1.0 / kN;
    return std::pow(1.0 + std::pow(kAlpha * std::max(-pc, 0.0), kN), -m);
}
double rho(double P) { return 1000.0 * (1.0 + 4.5e-10 * (P - kPatm)); }

// NK = NEQ = NPH = 1, NB = 6: phase block S, kr, mu, rho, h, Pc, then X.
void props(Run& r) {
    const auto& nn = r.drv.nn;
    const i64 nel = nn.nel, nst = nn.neq + 1;
    r.fl.sec_nsec = nn.nsec;
    r.fl.sec_nstates = nst;
    if (r.fl.secpar.size() != nel * nst * nn.nsec) r.fl.secpar.resize(nel * nst * nn.nsec, 0.0);
    if (r.fl.p3.size() != nel * nn.nk1) r.fl.p3.resize(nel * nn.nk1, 0.0);
    for (i64 n = 1; n <= nel; ++n) {
        const i64 v = (n - 1) * nn.nk1 + 1;
        const double P = r.drv.p1(v) + r.flw.p2(v);
        r.fl.p3(v) = r.drv.contst.dfac * P + 1e-10;
        for (i64 m = 1; m <= nst; ++m) {
            const double p = P + (m == 2 ? r.fl.p3(v) : 0.0), pc = p - kPatm, s = sat(pc);
            const double w[] = {0, s, s * s * s, kMu, rho(p), 1.0e5, pc, 0, 0, 1.0};
            for (i64 k = 1; k <= 7; ++k) r.fl.sec(n, m, k) = w[k <= 6 ? k : 9];
            r.fl.sec(n, m, 8) = 20.0;
            r.fl.sec(n, m, 9) = p;
        }
    }
}

// A column of n elements (1 on top) at the given liquid pressures; the last
// connection of a 4-element mesh is horizontal.
struct Column {
    Mini m;
    explicit Column(const std::vector<double>& P, double drok = 2600.0) : m(static_cast<i64>(P.size()), static_cast<i64>(P.size()) - 1, 0, 1) {
        auto& d = m.r().drv;
        auto& nn = d.nn;
        nn.nk = 1;
        nn.nk1 = 2;
        nn.neq = 1;
        nn.nph = 1;
        nn.nb = 6;
        nn.phase_words = 7;
        nn.nsec = 9;
        nn.n_states = 2;
        nn.neq_x2_plus1 = 3;
        d.eos_indicator = 9;
        // Forward differences over the assembly's own increments are exact for
        // any increment; larger ones keep the rounding of the reference low.
        d.contst.dfac = 1.0e-6;
        const i64 nel = nn.nel;
        d.p1.resize(2 * nel, 0.0);
        m.r().flw.p2.resize(2 * nel, 0.0);
        m.r().flw.p5.resize(nel, 0.0);
        m.rock(1, drok, 0.3, 1e-12, 2.0, 1000.0);
        m.rock(2, drok, 0.3, 4e-12, 2.0, 1000.0);
        for (i64 n = 1; n <= nel; ++n) {
            d.e1(n) = "CL  " + std::to_string(n);
            d.e2(n) = n % 2 == 0 ? 2 : 1;
            d.e3(n) = 2.0 + static_cast<double>(n);
            d.e4(n) = 0.3;
            d.e7(n) = 1.0;
            for (i64 j = 1; j <= 3; ++j) d.perm(j, n, 1) = d.solid.per[1][static_cast<std::size_t>(d.e2(n))];
            d.p1(2 * n - 1) = P[static_cast<std::size_t>(n - 1)];
            d.p1(2 * n) = 20.0;
        }
        for (i64 i = 1; i < nel; ++i) m.connection(i, i, i + 1, 0.5, 0.25 * static_cast<double>(i + 1), 1.5, 1.0, 3);
        if (nel == 4) d.c6(3) = 0.0;
        m.props_fn = props;
        m.assemble_fn = [](Run& r) { kx::flow::multi_flml(r); };
        m.r().flw.kc = 1;
        d.cyc.kcyc = 1;
        d.cyc.iter = 2;
        props(m.r());
    }
    Run& r() { return m.r(); }
};

TEST(SaturatedUnsaturatedAssembly, JacobianMatchesDifferencesOfTheResidual) {
    for (i64 mop11 : {0, 1, 2, 3, 4}) {
        for (i64 isot : {3, -2, -5}) {
            SCOPED_TRACE("MOP(11) = " + std::to_string(mop11) + " ISOT " + std::to_string(isot));
            Column c({5.0e4, 6.3e4, 8.1e4, 7.2e4});
            c.r().drv.svz.mop[11] = mop11;
            c.r().drv.c7(2) = isot;
            c.r().drv.soli.compr[1] = 1.0e-8;
            for (i64 n = 1; n <= 4; ++n) c.r().flw.p5(n) = 250.0 + 10.0 * static_cast<double>(n);
            std::string w;
            EXPECT_LE(c.m.check_jacobian(1e-6, &w, true), 1.0) << w;
            EXPECT_LE(c.m.check_jacobian(1e-4, &w, false), 1.0) << w;
        }
    }
}

TEST(SaturatedUnsaturatedAssembly, FirstIterationStoresTheAccumulationAsThePreviousOne) {
    Column c({5.0e4, 6.3e4, 8.1e4});
    c.r().drv.cyc.iter = 1;
    c.r().drv.c6(1) = c.r().drv.c6(2) = 0.0;
    kx::flow::multi_flml(c.r());
    for (i64 n = 1; n <= 3; ++n) {
        const double P = 5.0e4 + (n == 1 ? 0.0 : n == 2 ? 1.3e4 : 3.1e4);
        EXPECT_NEAR(c.r().flw.p5(n), 0.3 * (1.0 + 1e-8 * 0.0) * sat(P - kPatm) * rho(P), 1e-9) << n;
    }
    // the residuals hold the flow terms alone
    const double f = c.r().flw.compo(1);
    EXPECT_NEAR(c.r().flw.p4(1), -1.0e4 / 3.0 * f, 1e-12 * std::fabs(f) * 1e4);
    // a second call at iteration 1 takes the accumulation again
    c.r().flw.p2(1) = 1.0e3;
    props(c.r());
    kx::flow::multi_flml(c.r());
    EXPECT_NEAR(c.r().flw.p5(1), 0.3 * sat(5.1e4 - kPatm) * rho(5.1e4), 1e-9);
}

TEST(SaturatedUnsaturatedAssembly, PorosityFixedBelowUnitPrimaryVariable) {
    // X1 below 1 keeps the porosity in every state; above it the compressibility acts
    for (double P : {0.5, 5.0e4}) {
        Column a({P, 6.0e4}), b({P, 6.0e4});
        b.r().drv.soli.compr[1] = 1.0e-6;
        kx::flow::multi_flml(a.r());
        kx::flow::multi_flml(b.r());
        if (P < 1.0) {
            EXPECT_EQ(a.r().flw.l3(1), b.r().flw.l3(1));
        } else {
            EXPECT_NE(a.r().flw.l3(1), b.r().flw.l3(1));
        }
    }
}

TEST(SaturatedUnsaturatedAssembly, CapillaryPotentialAndGravity) {
    // Darcy flow of the capillary potential, upstream weighted: F = A k kr/mu rho DR
    Column c({5.0e4, 8.1e4});
    kx::flow::multi_flml(c.r());
    const double P1 = 5.0e4, P2 = 8.1e4, D = 0.5 + 0.5;
    const double dr = (P2 - P1) / D - 9.81 * 0.5 * (rho(P1) + rho(P2));
    ASSERT_GT(dr, 0.0);   // suction draws water up into the drier top element
    const double s2 = sat(P2 - kPatm);
    const double k2 = 4e-12;   // upstream element (material 2)
    const double want = 1.5 * dr * k2 * s2 * s2 * s2 / kMu * rho(P2);
    EXPECT_NEAR(c.r().flw.compo(1), want, 1e-9 * want);
    // hydrostatic equilibrium of the potential: no flow
    Column e({5.0e4, 5.0e4 + 9.81 * 1000.0});
    for (int it = 0; it < 20; ++it) {
        const double p1 = e.r().drv.p1(1), p2 = p1 + 9.81 * 0.5 * (rho(p1) + rho(e.r().drv.p1(3))) * D;
        e.r().drv.p1(3) = p2;
    }
    props(e.r());
    kx::flow::multi_flml(e.r());
    EXPECT_LT(std::fabs(e.r().flw.compo(1)), 1e-9 * want);
}

TEST(SaturatedUnsaturatedAssembly, ZeroGrainDensityGivesGravityFlowOnly) {
    Column c({5.0e4, 8.1e4}, 0.0);
    c.r().drv.c6(1) = 0.0;   // horizontal: no gravity, capillary potential ignored
    kx::flow::multi_flml(c.r());
    EXPECT_EQ(c.r().flw.compo(1), 0.0);
    c.r().drv.c6(1) = 1.0;   // vertical: water falls from the top element
    kx::flow::multi_flml(c.r());
    EXPECT_LT(c.r().flw.compo(1), 0.0);
}

TEST(SaturatedUnsaturatedAssembly, BoundaryConnectionTakesTheSmallerPermeability) {
    for (double d1 : {0.0, 0.5}) {
        Column c({5.0e4, 8.1e4});
        c.r().drv.c3(1) = d1;
        c.r().drv.c4(1) = d1 == 0.0 ? 1.0 : 0.0;
        kx::flow::multi_flml(c.r());
        const double P1 = 5.0e4, P2 = 8.1e4, D = c.r().drv.c3(1) + c.r().drv.c4(1);
        const double dr = (P2 - P1) / D - 9.81 * 0.5 * (rho(P1) + rho(P2));
        const double s2 = sat(P2 - kPatm);
        const double want = 1.5 * dr * 1e-12 * s2 * s2 * s2 / kMu * rho(P2);
        EXPECT_NEAR(c.r().flw.compo(1), want, 1e-9 * want) << d1;
    }
}

TEST(SaturatedUnsaturatedAssembly, PrintedDiagnosticsOfTheVariant) {
    Column c({5.0e4, 8.1e4});
    c.r().drv.svz.mop[3] = 7;
    c.r().drv.cyc.kcyc = 12345;
    const auto before = c.m.listing().size();
    kx::flow::multi_flml(c.r());
    const std::vector<std::string> all = c.m.listing();
    const std::vector<std::string> l(all.begin() + static_cast<long>(before), all.end());
    ASSERT_GT(l.size(), 12u);
    EXPECT_EQ(l[1], " $$$$$$$$$$ SUBROUTINE MULTI $$$$$$$$$$   ---   [KCYC,ITER] = [****,  2]");
    auto has = [&](const std::string& s) {
        for (const auto& x : l)
            if (x == s) return true;
        return false;
    };
    EXPECT_TRUE(has("   *** FLUX NO.  1  SECONDARY INDICES (    0   18)"));
    bool header = false, dmobi = false;
    for (const auto& x : l) {
        if (x.rfind("         NP = 1     SECONDARY INDICES (    0   18)", 0) == 0) header = true;
        if (x.rfind("       DMOBI= ", 0) == 0) {
            dmobi = true;
            EXPECT_EQ(x.size(), 14u + 12 + 9 + 12 + 9 + 12 + 9 + 12);   // ends with FNPM, no HNPM
        }
    }
    EXPECT_TRUE(header);
    EXPECT_TRUE(dmobi);
}

}  // namespace
