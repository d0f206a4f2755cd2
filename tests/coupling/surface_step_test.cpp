// Sorbing surfaces in the reactive step: a constant-capacitance surface with
// amphoteric sites (xoh2+ and xo-) in NaCl water, equilibrated, then given
// acid at the start of a step. The step's chemistry protonates the surface;
// sites and hydrogen (dissolved + sorbed) are conserved, and a step of
// several sequential iterations ends where a step of one does: no pass counts
// the last pass's sorption again.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_input/db_common.hpp"
#include "chem_input/db_storage.hpp"
#include "chem_step_fixture.hpp"

namespace kx::test {
namespace {

enum : i64 { H2O = 1, H = 2, NA = 3, CL = 4, XOH = 5 };
enum : i64 { XOH2 = 1, XO = 2 };   // surface complexes
constexpr double AREA = 60.0, DENSITY = 2e-5;   // m2 per kg water, mol sites per m2
constexpr double SITES = AREA * DENSITY;        // mol per kg water
constexpr double ACID = 2e-4;                   // HCl added at the start of the step, mol/L

void surface_water(kx::Run& r, i64 nel) {
    auto& d = r.chin;
    chem_input::size_db_tables(d);
    d.constraints(1) = 1e-4;
    d.constraints(2) = 6.0;
    d.constraints(3) = std::log10(6.0);
    d.convergence(3) = 1e-12;
    d.convergence(5) = 1e-13;
    d.iconvergence(3) = 100;
    d.icontrol(2) = 3;
    d.tempvars(1) = 0.0;
    d.tempvars(2) = 300.0;
    d.ichemcons.ncoef() = 6;
    d.solute11(1) = 5;
    d.solute11(2) = 4;
    d.solute11(3) = 1;
    d.ichemcons.naqx() = 1;
    d.ichemcons.nads() = 2;
    d.ichemcons.nh2o() = H2O;
    d.ichemcons.nh() = H;
    d.ichemcons.noh() = 5 + 1;
    const char* nm[] = {"h2o", "h+", "na+", "cl-", "xoh", "oh-"};
    const double a0[] = {0.0, 3.08, 1.91, 1.81, 0.0, 1.40};
    const double z[] = {0, 1, 1, -1, 0, -1};
    for (i64 j = 1; j <= 6; ++j) {
        d.names(chem_input::NAMES_AQ + j) = nm[j - 1];
        chem_input::set_species_constants(r, j, a0[j - 1], z[j - 1]);
    }
    for (i64 i = 1; i <= 5; ++i) d.names(i) = nm[i - 1];
    d.names(chem_input::NAMES_AQX + 1) = "oh-";
    calcite::react(d.chemnode.aq_stq, d.ichemnode.aq, 1, {{H2O, 1.0}, {H, -1.0}});
    d.chemnode.aq_logk(1, 2) = 13.9951;
    const char* sn[] = {"xoh2+", "xo-"};
    const double nu_h[] = {1.0, -1.0}, lk[] = {-7.29, 8.93};
    for (i64 j = 1; j <= 2; ++j) {
        d.names(chem_input::NAMES_ADS + j) = sn[j - 1];
        d.iadsnode(j, 1) = 2;
        d.iadsnode(j, 2) = XOH;
        d.iadsnode(j, 3) = H;
        d.adsnode.stq(j, 1) = 1.0;
        d.adsnode.stq(j, 2) = nu_h[j - 1];
        d.chemcons.zads(j) = nu_h[j - 1];
        d.chemcons.dz(j) = nu_h[j - 1];
        d.adsnode.logk(j, 2) = lk[j - 1];
    }
    d.adsnode.capacitance(1) = 1.2;
    d.adsnode.site_density(1) = DENSITY;
    auto& c = r.chs;
    c.aqkin16(H2O) = 1;
    c.aqkin16(XOH) = 3;   // sites are not transported
    c.iadpoint.nsurf = 1;
    c.iadpoint.surf_of_psurf(1) = 1;
    c.iadpoint.model(1) = 1;
    c.iadpoint.area_mode(1) = -1;   // the zone's area as it stands
    c.iadpoint.surf_of_complex(XOH2) = c.iadpoint.surf_of_complex(XO) = 1;
    c.iadpoint.psurf_of_complex(XOH2) = c.iadpoint.psurf_of_complex(XO) = XOH;
    chem_setup::size_chem_state(r, nel);
    auto& g = c.chemgrid;
    for (i64 n = 1; n <= nel; ++n) {
        g.sarea(n, 1) = AREA;
        g.ut(n, H2O) = 55.50929781;
        g.ut(n, NA) = g.ut(n, CL) = 0.01;
        g.ut(n, H) = 1e-6;
        g.conc(n, XOH) = 1e-3;
    }
}

struct SurfaceStep {
    ChemStep s;
    explicit SurfaceStep(i64 passes) {
        s.passes = passes;
        s.g.pri = {"h2o", "h+", "na+", "cl-", "xoh"};
        s.system = surface_water;
        s.build();
        auto& g = s.r().chs.chemgrid;
        for (i64 n = 1; n <= s.g.nel; ++n) {
            for (i64 i : {H, CL}) g.ut(n, i) = g.utold(n, i) = g.ut(n, i) + ACID;
        }
    }
    double sorbed_h(i64 n) { return s.r().chs.chemgrid.surfc(n, XOH2) - s.r().chs.chemgrid.surfc(n, XO); }
    // hydrogen of a litre of liquid: dissolved plus sorbed (per kg of water x
    // 1 kg of water per litre of this liquid)
    double hydrogen(i64 n) { return s.r().chs.chemgrid.ut(n, H) + sorbed_h(n); }
};

TEST(SurfaceStep, SitesAndHydrogenAreConservedOverEveryPassOfTheStep) {
    double h_one = 0.0, sorbed_one = 0.0;
    for (i64 passes : {1, 4}) {
        SurfaceStep t(passes);
        t.s.r().chin.icontrol(1) = 1;   // a speciation report of every block solved
        const double h0 = t.hydrogen(1), sorbed0 = t.sorbed_h(1);
        ASSERT_GT(std::fabs(sorbed0), 1e-6);   // the water's surface holds or gave off hydrogen
        t.s.step();
        ASSERT_EQ(t.s.r().cpl.wdensity(1, 1), 1.0);
        const auto& g = t.s.r().chs.chemgrid;
        // the acid protonates the surface
        EXPECT_GT(t.sorbed_h(1) - sorbed0, 0.2 * ACID) << passes;
        EXPECT_NEAR(g.conc(1, XOH) + g.surfc(1, XOH2) + g.surfc(1, XO), SITES, 1e-10 * SITES) << passes;
        EXPECT_NEAR(t.hydrogen(1), h0, 1e-6 * ACID) << passes;
        EXPECT_NEAR(g.ut(1, NA), 0.01, 1e-12);
        // every pass reports both blocks, with the surface's potential term
        const auto dump = t.s.r().files.get("chdump.out").lines();
        i64 reports = 0, potentials = 0;
        for (const auto& l : dump) {
            reports += l.rfind("  ELEMENT:", 0) == 0;
            potentials += l.rfind(" Potential term (-F*psi/RT) for surface 1 (", 0) == 0;
        }
        EXPECT_EQ(reports, 2 * passes);
        EXPECT_EQ(potentials, 2 * passes);
        if (passes == 1) {
            h_one = g.ut(1, H);
            sorbed_one = t.sorbed_h(1);
        } else {
            EXPECT_NEAR(g.ut(1, H), h_one, 1e-8 * h_one);
            EXPECT_NEAR(t.sorbed_h(1), sorbed_one, 1e-8 * sorbed_one);
        }
    }
}

// A block of alkaline water (pH about 11) whose surface is at equilibrium
// with it and which nothing enters or leaves: every step solves the same
// totals again, so the sorbed amounts and the water stay as they are, step
// after step, whatever the reaction-source option and however many passes.
// (The solve's water amount is below the block's kg of water per litre by
// about m(OH-)/55.5, so a sorbed amount stored on one basis and counted on
// the other drifts by that much every step.)
TEST(SurfaceStep, IsolatedAlkalineBlockKeepsItsSorbedAmounts) {
    for (i64 ico2 : {0, 1, 2, 3})
        for (i64 passes : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "ico2 " << ico2 << ", passes " << passes);
            ChemStep s;
            s.passes = passes;
            s.g.pri = {"h2o", "h+", "na+", "cl-", "xoh"};
            s.g.rho_l = 1040.0;   // 1.04 kg of water per litre of liquid
            s.system = [](kx::Run& r, i64 nel) {
                surface_water(r, nel);
                auto& g = r.chs.chemgrid;
                for (i64 n = 1; n <= nel; ++n) {
                    g.ut(n, CL) = 0.008;   // NaOH 2e-3 in NaCl
                    g.ut(n, H) = -2e-3;
                }
            };
            s.speciation = [](i64 n, coupling::BlockConditions& c) {
                calcite::System::conditions(n, c);
                c.rho = 1.04;
            };
            s.build();
            kx::Run& r = s.r();
            r.chin.ico2(1) = ico2;
            const auto& g = r.chs.chemgrid;
            ASSERT_GT(g.ph(1), 10.8);
            ASSERT_LT(g.ph(1), 11.3);
            const double xo0 = g.surfc(1, XO), xoh20 = g.surfc(1, XOH2), h0 = g.ut(1, H), ph0 = g.ph(1);
            ASSERT_GT(xo0, 0.1 * SITES);   // the surface holds a good part of its sites deprotonated
            for (int k = 0; k < 20; ++k) s.step();
            EXPECT_NEAR(g.surfc(1, XO), xo0, 1e-12 * xo0);
            EXPECT_NEAR(g.surfc(1, XOH2), xoh20, 1e-12 * xo0);
            // (the free sites are kept per kg of the block's water, as the
            // complexes are, so each solve starts m(OH-)/55.5 away from its
            // own basis and converges back to within its tolerance)
            EXPECT_NEAR(g.ut(1, H), h0, 1e-10 * std::fabs(h0));
            EXPECT_NEAR(g.ph(1), ph0, 1e-11);
        }
}

}  // namespace
}  // namespace kx::test
