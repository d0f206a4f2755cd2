// Initial equilibration of sorbing surfaces with a block's water: what the
// solve must conserve, the constant-capacitance relation, the held aqueous
// mode, the unit of a given solid-plus-aqueous total, a block without pores and
// the speciation reports of the equilibration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "block_system.hpp"
#include "geochem/surface.hpp"
#include "geochem/surface_sites.hpp"

namespace kx::geochem {
namespace {

using test::ChemSystem;

constexpr double CAP = 1.2, ZONE_AREA = 60.0, DENSITY = 2e-5;   // F/m2, m2 per kg water, mol sites/m2

// Water with NaCl and a constant-capacitance surface on one grid block.
struct SurfBlock : ChemSystem {
    i64 na, cl, h, xoh;
    explicit SurfBlock(i64 area_mode = -1, double liquid_density = 0.0) {
        primary("h2o", 0.0, 0.0);
        h = primary("h+", 1.0, 3.08);
        na = primary("na+", 1.0, 1.91);
        cl = primary("cl-", -1.0, 1.81);
        xoh = primary("xoh", 0.0, 0.0, 3);
        complex("oh-", -1.0, 1.40, {{"h2o", 1.0}, {"h+", -1.0}}, 13.9951);
        surface_complex("xoh2+", 1.0, {{"xoh", 1.0}, {"h+", 1.0}}, -7.29);
        surface_complex("xo-", -1.0, {{"xoh", 1.0}, {"h+", -1.0}}, 8.93);
        auto& c = r.chs;
        c.iadpoint.nsurf = 1;
        c.iadpoint.surf_of_psurf(1) = 1;
        c.iadpoint.model(1) = 1;
        c.iadpoint.area_mode(1) = area_mode;
        c.iadpoint.psurf_of_complex(1) = c.iadpoint.psurf_of_complex(2) = xoh;
        r.chin.adsnode.capacitance(1) = CAP;
        r.chin.adsnode.site_density(1) = DENSITY;
        if (area_mode > 0) mineral("host", {{"h+", 1.0}}, 0.0);   // the mineral carrying the surface
        finish();
        logk_in_tables();
        r.flw.transpor1 = 1;
        r.drv.e4.resize(1, 0.25);
        r.drv.e5.resize(1, 1e5);
        r.drv.e6.resize(1, 25.0);
        if (liquid_density > 0.0) {
            const i64 pw = r.drv.nn.nb + r.drv.nn.nk;
            r.fl.sec_nstates = 1;
            r.fl.sec_nsec = 3 * pw + 2;
            r.fl.secpar.resize(r.fl.sec_nsec, 0.0);
            r.fl.secpar(pw + 1) = 1.0;              // liquid saturation
            r.fl.secpar(pw + 4) = liquid_density;   // kg/m3
        }
        auto& g = c.chemgrid;
        g.sarea(1, 1) = ZONE_AREA;
        g.ut(1, na) = g.ut(1, cl) = 0.01;
        g.ut(1, h) = 2e-4;
        g.conc(1, na) = g.conc(1, cl) = 0.01;
        g.conc(1, h) = 1e-6;
        g.conc(1, xoh) = 1e-3;
    }
    // what a litre of liquid holds of species i, aqueous plus sorbed, as the
    // next solve of the block counts it: the surface complexes are per kg of
    // the block's water
    double held(i64 i) const {
        const auto& g = r.chs.chemgrid;
        double rho = 0.0;
        const double f = water_per_litre(r, 1, rho);
        double s = g.ut(1, i);
        for (i64 j = 1; j <= 2; ++j)
            for (i64 q = 1; q <= r.chin.iadsnode(j, 1); ++q)
                if (r.chin.iadsnode(j, 1 + q) == i) s += f * r.chin.adsnode.stq(j, q) * g.surfc(1, j);
        return s;
    }
    i64 h2o_index() const { return r.chin.ichemcons.nh2o(); }
};

TEST(Surfequil, ConservesAqueousPlusSorbedTotals) {
    SurfBlock s;
    surfequil(s.r);
    const auto& g = s.r.chs.chemgrid;
    EXPECT_NEAR(s.held(s.h), 2e-4, 1e-12);
    EXPECT_NEAR(s.held(s.na), 0.01, 1e-13);
    EXPECT_NEAR(s.held(s.cl), 0.01, 1e-13);
    // sites: free plus complexed equal the area times the site density
    const double sites = ZONE_AREA * DENSITY;
    EXPECT_NEAR(g.ttot(1, s.xoh), sites, 1e-15);
    EXPECT_NEAR(g.conc(1, s.xoh) + g.surfc(1, 1) + g.surfc(1, 2), sites, 1e-9 * sites);
    // constant capacitance: the potential is the surface charge over C
    const double psi = -g.psi(1, 1) * RGAS * 298.15 / FARADAY;
    const double sigma = FARADAY * (g.surfc(1, 1) - g.surfc(1, 2)) / ZONE_AREA;
    EXPECT_GT(std::abs(sigma), 1e-4);
    EXPECT_NEAR(psi, sigma / CAP, 1e-6);
    EXPECT_EQ(g.conc(1, s.h2o_index()), 55.50929781);
    EXPECT_EQ(s.r.chs.iadpoint.block_flag(1), 0);
}

// Alkaline water with 1.1 kg of water per litre of liquid: the solve's
// water amount differs from the block's by about m(OH-)/55.5, and what the
// next solve counts of the sorbed hydrogen must be what this one held.
TEST(Surfequil, AlkalineWaterKeepsItsTotalsForTheNextSolve) {
    SurfBlock s(-1, 1100.0);
    auto& g = s.r.chs.chemgrid;
    g.ut(1, s.cl) = 0.008;
    g.ut(1, s.h) = -2e-3;
    g.conc(1, s.h) = 1e-11;
    surfequil(s.r);
    ASSERT_GT(g.ph(1), 10.5);
    ASSERT_GT(g.surfc(1, 2), 1e-4);   // the deprotonated sites hold hydrogen's deficit
    EXPECT_NEAR(s.held(s.h), -2e-3, 1e-14);
    EXPECT_NEAR(s.held(s.na), 0.01, 1e-14);
}

TEST(Surfequil, FlaggedBlockHoldsItsAqueousPrimaries) {
    SurfBlock s;
    s.r.chs.iadpoint.block_flag(1) = 1;
    surfequil(s.r);
    const auto& g = s.r.chs.chemgrid;
    EXPECT_NEAR(g.conc(1, s.na), 0.01, 1e-14);
    EXPECT_NEAR(g.conc(1, s.h), 1e-6, 1e-18);
    EXPECT_GT(g.surfc(1, 1) + g.surfc(1, 2), 0.0);
    // per litre: the totals per kg of water times the solve's water amount, the
    // same for every species (1 kg of water per litre but for the OH- at pH 6)
    const double x = g.ut(1, s.h2o_index()) / g.ttot(1, s.h2o_index());
    EXPECT_NEAR(g.ut(1, s.na) / g.ttot(1, s.na), x, 1e-15);
    EXPECT_NEAR(x, 1.0, 1e-8);
    EXPECT_EQ(s.r.chs.iadpoint.block_flag(1), 0);
}

// A total of solid and aqueous amounts is given per kg of water; with
// 1.1 kg of water per litre of liquid it becomes 1.1 times that per litre.
TEST(Surfequil, GivenSolidPlusAqueousTotalIsConvertedToLitresOfLiquid) {
    SurfBlock s(-1, 1100.0);
    s.r.chs.tot_solid_aq.type(1, s.na) = 5;
    s.r.chs.tot_solid_aq.total(1, s.na) = 0.02;
    surfequil(s.r);
    EXPECT_NEAR(s.held(s.na), 0.022, 1e-13);
    EXPECT_NEAR(s.held(s.cl), 0.01, 1e-13);
}

// Area scaled by the rock: a block without pore space gets no area, the
// minimum site total, and keeps its water.
TEST(Surfequil, BlockWithoutPoresGetsTheMinimumSites) {
    SurfBlock s(0);
    s.r.drv.e4(1) = 0.0;
    s.r.chs.iadpoint.block_flag(1) = 1;
    surfequil(s.r);
    const auto& g = s.r.chs.chemgrid;
    EXPECT_EQ(g.ttot(1, s.xoh), 1e-20);
    EXPECT_EQ(g.ut(1, s.h), 2e-4);
    EXPECT_EQ(g.conc(1, s.na), 0.01);
    EXPECT_EQ(g.surfc(1, 1), 0.0);
    EXPECT_EQ(s.r.chs.iadpoint.block_flag(1), 0);
}

// The speciation-report option: every block equilibrated (option 1) or the
// chosen blocks (option 2) get the report of a solved block, whose sorbed
// column is what the block now holds on its surface and whose balance
// against the block's totals closes.
TEST(Surfequil, SpeciationReportsOfTheEquilibration) {
    struct Case {
        i64 option, chosen;
        bool report;
    };
    const Case cases[] = {{1, 0, true}, {2, 1, true}, {2, 7, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << ", chosen block " << c.chosen);
        SurfBlock s;
        s.r.drv.e1.resize(1, "BLK 1");
        s.r.cpl.solute8.resize(1, 1.0);
        s.r.cpl.solute9.resize(1, 0.0);
        s.r.chin.icontrol(1) = c.option;
        s.r.chin.wricon(2) = c.chosen > 0 ? 1 : 0;
        s.r.chin.wricon(9) = c.chosen;
        surfequil(s.r);
        if (!c.report) {
            EXPECT_FALSE(s.r.files.has("chdump.out") && !s.r.files.get("chdump.out").lines().empty());
            continue;
        }
        const auto lines = s.r.files.get("chdump.out").lines();
        std::size_t at = 0;
        while (at < lines.size() && lines[at] != "  ELEMENT:         BLK 1") ++at;
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at + 1], "  TIME (s/d/yr)     0.00000E+00/ 0.00000E+00/ 0.00000E+00");
        EXPECT_EQ(lines[at + 5], "  LIQ SATURATION:    1.000000");
        ASSERT_EQ(lines[at + 9].substr(0, 19), "  CHEM.ITERATIONS: ");
        EXPECT_GT(std::stoi(lines[at + 9].substr(19)), 0);
        // the row of H+: columns 13 to 21 of (1X,I3,1X,A20,ES12.5,ES15.5,F10.3,2X,9(ES12.5,1X))
        std::string row;
        for (const auto& l : lines)
            if (l.size() > 30 && l.substr(5, 20) == "h+                  ") row = l;
        ASSERT_FALSE(row.empty());
        auto column = [&](int k) { return std::stod(row.substr(static_cast<std::size_t>(65 + 13 * k), 12)); };
        const auto& g = s.r.chs.chemgrid;
        const double sorbed = g.surfc(1, 1) - g.surfc(1, 2);   // per litre: 1 kg of water per litre
        EXPECT_NEAR(column(4), sorbed, 1e-5 * std::fabs(sorbed));
        EXPECT_NEAR(column(6), 2e-4, 1e-9);               // the block's total
        EXPECT_LT(std::fabs(column(7)), 1e-15);           // tot.balance
        std::size_t potentials = 0;
        for (const auto& l : lines) potentials += l.rfind(" Potential term (-F*psi/RT) for surface 1 (", 0) == 0;
        EXPECT_EQ(potentials, 1u);
    }
}

TEST(SurfaceConc, InactiveSurfaceOfAnAbsentMineral) {
    SurfBlock s(1);   // the surface sits on mineral 1, absent from the block
    s.w.area(1) = 10.0;
    surface_conc(s.r, 1, s.w, 1.0);
    EXPECT_EQ(s.w.nsurf, 0);
    EXPECT_EQ(s.w.complex_pos(1), 0);
    EXPECT_EQ(s.w.psi(1), 0.0);
    s.r.chs.vmineral.amount(1, 1) = 1e-3;
    surface_conc(s.r, 1, s.w, 1.0);
    EXPECT_EQ(s.w.nsurf, 1);
    EXPECT_EQ(s.w.complex_pos(2), 1);
    EXPECT_EQ(s.w.psi(1), -0.1);   // a stored potential of 0 starts from -0.1
}

}  // namespace
}  // namespace kx::geochem
