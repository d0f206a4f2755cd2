// Initial equilibration of sorbing surfaces with a block's water: what the
// solve must conserve, the constant-capacitance relation, the held aqueous
// mode, the unit of a given solid-plus-aqueous total and a block without pores.
#include <gtest/gtest.h>

#include <cmath>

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
    // what the water of a litre of liquid holds of species i: aqueous plus sorbed
    double held(i64 i) const {
        const auto& g = r.chs.chemgrid;
        const double x = g.ut(1, h2o_index()) / g.ttot(1, h2o_index());
        double s = g.ut(1, i);
        for (i64 j = 1; j <= 2; ++j)
            for (i64 q = 1; q <= r.chin.iadsnode(j, 1); ++q)
                if (r.chin.iadsnode(j, 1 + q) == i) s += x * r.chin.adsnode.stq(j, q) * g.surfc(1, j);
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

TEST(Surfequil, FlaggedBlockHoldsItsAqueousPrimaries) {
    SurfBlock s;
    s.r.chs.iadpoint.block_flag(1) = 1;
    surfequil(s.r);
    const auto& g = s.r.chs.chemgrid;
    EXPECT_NEAR(g.conc(1, s.na), 0.01, 1e-14);
    EXPECT_NEAR(g.conc(1, s.h), 1e-6, 1e-18);
    EXPECT_GT(g.surfc(1, 1) + g.surfc(1, 2), 0.0);
    EXPECT_DOUBLE_EQ(g.ut(1, s.na), g.ttot(1, s.na));   // x f = 1 kg water per litre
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
