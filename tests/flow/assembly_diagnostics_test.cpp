// Printed diagnostics of the assembly and the sources, the wellbore
// permeability helper and the reaction-source hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "assembly_fixture.hpp"
#include "common/fixed_format.hpp"

namespace {

using kx::i64;
using kx::test::Mini;
using kx::fmt::E;
using kx::fmt::ES;

// Horizontal pair (beta 0) with unequal volumes of 10 and 20, so that terms divided by the wrong
// volume show up. Call it before start(), which evaluates the properties from these values, on a
// Mini with at least two elements and one connection.
void two(Mini& m) {
    m.element(1, "A1  1", 1, 10.0, 0.1, 1.013e7, 0.05, 0.01, 41.3);
    m.element(2, "A1  2", 1, 20.0, 0.1, 1.0237e7, 0.06, 0.012, 46.7);
    m.connection(1, 1, 2, 0.5, 0.5, 2.0, 0.0, 1);
}

// The caller takes the listing size after start() and before the assembly, so index 0 is the first
// line the assembly prints. A from beyond the listing size is not allowed.
std::vector<std::string> new_lines(Mini& m, std::size_t from) {
    const auto all = m.listing();
    return std::vector<std::string>(all.begin() + static_cast<long>(from), all.end());
}

TEST(AssemblyPrintout, HeadersAccumulationConnectionAndResidualLines) {
    Mini m(2, 1);
    two(m);
    m.r().drv.svz.mop[3] = 4;
    m.start();
    const auto from = m.listing().size();
    kx::flow::multi(m.r());
    const auto l = new_lines(m, from);
    ASSERT_GE(l.size(), 14u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], " $$$$$$$$$$ SUBROUTINE MULTI $$$$$$$$$$   ---   [KCYC,ITER] = [      1,  1]");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], " ===== ACCUMULATION TERMS =====   MASS BALANCES FIRST, ENERGY BALANCE LAST");
    EXPECT_EQ(l[4], "");
    // accumulation line: name between asterisks, then four values as a blank and ES12.5
    EXPECT_EQ(l[5].substr(0, 28), "       AT ELEMENT *A1  1*   ");
    // 28 characters of prefix plus four fields of a blank and twelve characters make 80. In the
    // first field column 28 is the blank, 29 the sign position, 30 the digit and 31 the point.
    EXPECT_EQ(l[5].size(), 28u + 4 * 13);
    EXPECT_EQ(l[5][28], ' ');
    EXPECT_EQ(l[5][31], '.');   // one digit before the point
    EXPECT_EQ(l[7], "");
    // The fixture's time step is 1.0e4, which gives 1000 for element 1 and 500 for element 2.
    const double fac1 = 1.0e4 / 10.0, fac2 = 1.0e4 / 20.0;
    EXPECT_EQ(l[8], " ***** CONNECTION #    1   ELEMENTS (A1  1,A1  2)  ***  (DELT/V1) = " + ES(fac1, 12, 5) +
                        "   (DELT/V2) = " + ES(fac2, 12, 5));
    // The expected line above is built with the ES helper itself; this literal also catches an
    // error in the helper.
    EXPECT_EQ(l[8].substr(68, 12), " 1.00000E+03");   // ES12.5 of 1000, checked by hand
    std::size_t res = 0;
    while (res < l.size() && l[res] != " ===== RESIDUALS =====   MASS BALANCES FIRST, ENERGY BALANCE LAST") ++res;
    // Stops the test both when the header is missing (res equals the size) and when no element
    // line follows it. Since l[0] is empty, res is at least 1 here and l[res - 1] exists.
    ASSERT_LT(res + 2, l.size());
    EXPECT_EQ(l[res - 1], "");
    EXPECT_EQ(l[res + 1], "");
    std::string want = "       AT ELEMENT *A1  1*   ";
    for (i64 k = 1; k <= 4; ++k) want += " " + E(m.r().flw.p4(k), 12, 6);
    EXPECT_EQ(l[res + 2], want);
    EXPECT_EQ(l[res + 2][29], '0');   // zero before the point
}

TEST(AssemblyPrintout, FluxAndPhaseLinesOfAConnection) {
    Mini m(2, 1);
    two(m);
    m.r().drv.svz.mop[3] = 7;
    m.start();
    const auto from = m.listing().size();
    kx::flow::multi(m.r());
    const auto l = new_lines(m, from);
    // Matches at the start of a line only and returns the first hit. An empty result means that no
    // line begins with head.
    auto find = [&](const std::string& head) -> std::string {
        for (const auto& x : l)
            if (x.rfind(head, 0) == 0) return x;
        return "";
    };
    const std::string flux = find("   *** FLUX NO.  1  SECONDARY INDICES (");
    ASSERT_FALSE(flux.empty());
    // The indices are offsets into the secondary parameters: 3 * 9 + 2 = 29 words per state times
    // 5 states puts element 2 at 145.
    EXPECT_EQ(flux.substr(0, 50), "   *** FLUX NO.  1  SECONDARY INDICES (    0  145)");
    EXPECT_EQ(flux.substr(50, 15 + 11), std::string(15, ' ') + "      P1 = ");
    const std::string coni = find(std::string(21, ' ') + "       CONI = ");
    ASSERT_FALSE(coni.empty());
    EXPECT_NE(coni.find("    T1 = "), std::string::npos);
    EXPECT_NE(coni.find(" DTX = "), std::string::npos);
    EXPECT_NE(coni.find("   FNK1 = "), std::string::npos);
    const std::string np = find("         NP = 2     SECONDARY INDICEsasS (");
    ASSERT_FALSE(np.empty());
    // Phase 2 starts one block of 9 words later, hence 0 + 9 and 145 + 9 = 154.
    EXPECT_EQ(np.substr(0, 53), "         NP = 2     SECONDARY INDICEsasS (    9  154)");
    const std::string dm = find("       DMOBI= ");
    // If the DMOBI line were missing, dm would be empty and this check would fail, so no separate
    // test for an empty string is needed.
    EXPECT_NE(dm.find(" HNPM= "), std::string::npos);
    EXPECT_FALSE(find("     * FLOW TERMS").empty());
}

TEST(SourcePrintout, HeaderSourceLineAndFractionalFlows) {
    Mini m(2, 1, 2);
    two(m);
    m.source(1, 1, "COM1 ", 1, 0.5, 1.0e5);
    m.source(2, 0, "COM1 ", 1, 0.25, 2.0e5);   // not in the mesh: printed all the same
    m.r().drv.svz.mop[4] = 2;
    m.start();
    const auto from = m.listing().size();
    kx::flow::multi(m.r());
    const auto l = new_lines(m, from);
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(l[0], "");
    // KCYC takes four columns here but seven in the MULTI header, so the two headers can't share
    // one expected string.
    EXPECT_EQ(l[1], " QQQQQQQQQQ SUBROUTINE QU QQQQQQQQQQQQQQQQQQQQ --- [KCYC,ITER] = [   1,  1]");
    EXPECT_EQ(l[2], " ELEMENT A1  1   SOURCE SRC1    ---  FLOW RATE = , 5.00000E-01   SPECIFIC ENTHALPY =  1.00000E+05");
    EXPECT_EQ(l[3], " FNP1 =  0.00000E+00   FNP2 =  0.00000E+00   FNP3 =  0.00000E+00");
    EXPECT_EQ(l[4], " ELEMENT XXXXX   SOURCE SRC2    ---  FLOW RATE = , 2.50000E-01   SPECIFIC ENTHALPY =  2.00000E+05");
}

TEST(WellborePermeability, LightFluidDenseFluidAndPassThrough) {
    Mini m(2, 1);
    two(m);
    m.r().drv.svz.mop[17] = 3;
    auto& d = m.r().drv;
    // Set after two(), which has already copied 1e-13 into the elements. The material value
    // therefore changes only the tube diameter, while d.perm stays at 1e-13.
    d.solid.per[3][1] = 1.0e-10;
    m.start();
    // This test calls the helper without a preceding assembly, so the per-connection results must
    // be sized by hand.
    m.r().flw.reynolds.resize(1, 0.0);
    m.r().flw.friction.resize(1, 0.0);
    const i64 pw = d.nn.phase_words;
    const double k3 = d.perm(3, 1, 1);
    // light fluid in the second element: mean of stored and element values, capped
    m.r().fl.phase(2, 1, 2, 4, pw) = 80.0;
    // One value on each side of the cap: the mean for element 1 is 3 * k3 and is cut to k3, while
    // element 2 gets 0.6 * k3 uncut.
    d.permwbore7(1) = 5.0 * k3;
    d.permwbore7(2) = 0.2 * k3;
    double k1 = 1.0, k2 = 1.0;
    kx::flow::wellboresim(m.r(), 1, 1, 2, 1, 1, 0.5, 0.5, 1.0, k1, k2, 0.0, 1e-3, 10.0, 1, 1);
    EXPECT_DOUBLE_EQ(k1, k3);
    EXPECT_DOUBLE_EQ(k2, 0.5 * (0.2 * k3 + k3));
    EXPECT_DOUBLE_EQ(d.permwbore7(1), 5.0 * k3);   // nothing stored
    // dense liquid, MOP(17) >= 3: Reynolds number and friction kept, permeabilities pass through
    m.r().fl.phase(2, 1, 2, 4, pw) = 990.0;
    const double rho1 = m.r().fl.phase(1, 1, 2, 4, pw), mu1 = m.r().fl.phase(1, 1, 2, 3, pw);
    const double mu2 = m.r().fl.phase(2, 1, 2, 3, pw);
    k1 = 2e-13;
    k2 = 3e-13;
    // Unequal weights that add up to one, so swapped distances would change the Reynolds number.
    const double u = 2.0e-3, del1 = 0.3, del2 = 0.7;
    kx::flow::wellboresim(m.r(), 1, 1, 2, 1, 1, del1, del2, 1.0, k1, k2, 9.81, u, -5.0e3, 1, 1);
    // Tube of permeability k = r * r / 8 with the material's 1e-10, so r = sqrt(8 * k) and the
    // diameter is about 5.7e-5.
    const double dtube = 2.0 * std::sqrt(8.0e-10);
    const double re = u * (rho1 * del1 + 990.0 * del2) * dtube / (mu1 * del1 + mu2 * del2);
    // The friction value of 1 expected below holds only in this range, so the test stops if the
    // fluid properties move the Reynolds number out of it.
    ASSERT_LE(re, 1.0);
    EXPECT_NEAR(m.r().flw.reynolds(1), re, 1e-12 * re);
    EXPECT_EQ(m.r().flw.friction(1), 1.0);   // laminar limit
    EXPECT_EQ(k1, 2e-13);
    EXPECT_EQ(k2, 3e-13);
    EXPECT_EQ(d.permwbore7(1), 2e-13);
    EXPECT_EQ(d.permwbore7(2), 3e-13);
    // MOP(17) = 1: never above the element permeability
    d.svz.mop[17] = 1;
    // Starting far above the element permeability of 1e-13 makes the upper bounds fail if the
    // helper leaves k1 and k2 untouched.
    k1 = k2 = 1.0;
    kx::flow::wellboresim(m.r(), 1, 1, 2, 1, 1, del1, del2, 1.0, k1, k2, 9.81, u, -5.0e3, 1, 1);
    EXPECT_LE(k1, d.perm(3, 1, 1));
    EXPECT_LE(k2, d.perm(3, 2, 1));
    EXPECT_GT(k1, 0.0);
}

TEST(ReactionSources, CarbonDioxideWaterAndHeatLeaveTheirRows) {
    for (auto [ico2, mopr25] : {std::pair<i64, i64>{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}) {
        SCOPED_TRACE("ico2 = " + std::to_string(ico2) + ", MOPR(25) = " + std::to_string(mopr25));
        Mini m(2, 1);
        two(m);
        m.start();
        kx::flow::multi(m.r());
        // Copied because the second assembly overwrites p4. The eight values are four rows for
        // each of two elements, and p4(k) corresponds to base[k - 1].
        const std::vector<double> base(m.r().flw.p4.data(), m.r().flw.p4.data() + 8);
        auto& c = m.r().cpl;
        auto& d = m.r().drv;
        d.mop_react.mopr[1] = 0;
        d.mop_react.mopr[12] = 1;
        c.ico2[1] = ico2;
        d.mop_react.mopr[25] = mopr25;
        c.reactco2.resize(2, 0.0);
        c.reacth2o.resize(2, 0.0);
        c.dhreactsum.resize(2, 0.0);
        // Sources act on element 2 alone, whose rows are 5 to 8: water in 5, CO2 in 7 and heat in
        // 8.
        c.reactco2(2) = 0.003;
        c.reacth2o(2) = 0.001;
        c.dhreactsum(2) = 400.0;
        kx::flow::multi(m.r());
        EXPECT_EQ(c.co2m_flumu, 1);
        EXPECT_EQ(c.ico2[2], 0);
        EXPECT_NEAR(m.r().flw.p4(7) - base[6], ico2 > 0 ? -0.003 : 0.0, 1e-12);
        // the water source is taken once, whichever routine applies it
        EXPECT_NEAR(m.r().flw.p4(5) - base[4], (ico2 >= 2 || mopr25 == 1) ? -0.001 : 0.0, 1e-12);
        // Heat is divided by the volume of element 2, giving -20, and is taken in all six
        // combinations; the two mass sources enter their rows undivided.
        EXPECT_NEAR(m.r().flw.p4(8) - base[7], -400.0 / 20.0, 1e-9);
        for (i64 k = 1; k <= 4; ++k) EXPECT_EQ(m.r().flw.p4(k), base[static_cast<std::size_t>(k - 1)]);
    }
}

}  // namespace

namespace {

TEST(WellborePermeability, AssemblySteersEveryStateByThePreviousVelocity) {
    // One velocity on each side of the update threshold, which must lie between the two values for
    // both branches to hold.
    for (double u : {3.0e-5, 1.0e-5}) {
        Mini m(2, 1);
        two(m);
        auto& d = m.r().drv;
        d.c7(1) = 5;
        d.svz.mop[17] = 1;
        d.solid.per[3][1] = 1.0e-10;
        m.start();
        kx::flow::multi(m.r());   // sizes the connection results
        const double kwb1 = d.permwbore7(1);
        m.r().flw.solute1(2) = u;   // liquid velocity "of the previous assembly"
        // A marker no update can produce, since a positive velocity gives a positive Reynolds
        // number; finding it again proves that the helper did not store a result.
        m.r().flw.reynolds(1) = -1.0;
        kx::flow::multi(m.r());
        if (u < 1.4e-5) {
            EXPECT_EQ(m.r().flw.reynolds(1), -1.0);   // below the threshold: no update
            EXPECT_EQ(d.permwbore7(1), kwb1);
            continue;
        }
        // the last flow state: element 1 in state 1, element 2 in state NEQ + 1
        const i64 pw = d.nn.phase_words;
        const double r1 = m.r().fl.phase(1, 1, 2, 4, pw), r2 = m.r().fl.phase(2, 5, 2, 4, pw);
        const double mu1 = m.r().fl.phase(1, 1, 2, 3, pw), mu2 = m.r().fl.phase(2, 5, 2, 3, pw);
        const double dtube = 2.0 * std::sqrt(8.0e-10);
        // Both connection distances are 0.5, so the weighted density and viscosity reduce to plain
        // means.
        const double re = u * 0.5 * (r1 + r2) * dtube / (0.5 * (mu1 + mu2));
        EXPECT_NEAR(m.r().flw.reynolds(1), re, 1e-12 * re);
        EXPECT_LE(d.permwbore7(1), d.perm(3, 1, 1));
    }
}

}  // namespace
