// The lower part of chemical.inp on a hand-built system over a five-block
// grid: two initial waters (one by rock name), one injection water and every
// kind of zone; what each block holds afterwards, the mineral-volume balance,
// and the read, limit and consistency errors of the zone blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "../geochem/block_system.hpp"
#include "chem_setup/chem_inp.hpp"
#include "lower_part_fixture.hpp"
#include "chem_setup/init.hpp"
#include "common/messages.hpp"

namespace kx::chem_setup {
namespace {

using geochem::test::ChemSystem;

constexpr double MW_HALITE = 58.443, VM_HALITE = 0.027015;
constexpr double MW_MINA = 100.0, VM_MINA = 0.04;     // the mass-fraction example's mineral
constexpr double MW_KMIN = 50.0, VM_KMIN = 0.02;

// Water, H+, Ca+2, Na+, Cl- and one surface site; OH-; minerals 1 halite and
// 2 mina (equilibrium), 3 kmin and 4 halite (kinetic, the twin of 1); the gas
// hcl(g); exchange of Na+ (reference) and Ca+2 on one site; Kd of Na+.
//
// block  rock   water  mineral  gas  ads  exch  perm  phi   rho
//   1    ROCK1    1       1      1    1    1     1    0.2   2.5
//   2    ROCK2    0       0      0    0    0     0    0.1   2.5
//   3    ROCK1    2       2      0    1    0     2    0.3   2.0
//   4    ROCK2    0       0      1    0    1     0    0.25  2.0
//   5    ROCK1    0       0      0    0    0     0    0.2   2.65
struct ZoneGrid : ChemSystem {
    static constexpr i64 NB = 5;
    ZoneGrid() {
        primary("h2o", 0.0, 0.0);
        primary("h+", 1.0, 3.08);
        primary("ca+2", 2.0, 2.87);
        primary("na+", 1.0, 1.91);
        primary("cl-", -1.0, 1.81);
        primary(">soh", 0.0, 0.0, 2);
        complex("oh-", -1.0, 1.40, {{"h2o", 1.0}, {"h+", -1.0}}, 13.9951);
        mineral("halite", {{"na+", 1.0}, {"cl-", 1.0}}, 1.5855);
        mineral("mina", {{"ca+2", 1.0}, {"cl-", 2.0}}, 8.0);
        kinetic("kmin", {{"na+", 1.0}, {"cl-", 1.0}}, 3.0, 1e-10, 0.0);
        kinetic("halite", {{"na+", 1.0}, {"cl-", 1.0}}, 1.5855, 1e-10, 0.0);
        gas("hcl(g)", {{"h+", 1.0}, {"cl-", 1.0}}, 6.0, false);
        finish();
        logk_in_tables();
        auto& ci = r.chin;
        auto& cs = r.chs;
        ci.molweight(p("ca+2")) = 40.078;
        const double mw[] = {MW_HALITE, MW_MINA, MW_KMIN, MW_HALITE}, vm[] = {VM_HALITE, VM_MINA, VM_KMIN, VM_HALITE};
        for (i64 g = 1; g <= 4; ++g) {
            ci.minprop(g, 1) = mw[g - 1];
            ci.minprop(g, 2) = vm[g - 1];
        }
        ci.ichemnode.eqtwin(2) = 1;     // kinetic halite shares its name with mineral 1
        ci.preckin.area_vf(1) = 1e-3;
        cs.iadpoint.nsurf = 1;
        cs.iadpoint.surf_of_psurf(1) = 1;
        cs.iadpoint.area_mode(1) = 0;   // "no_mineral": areas per gram of solid
        cs.multixsite1 = 1;
        cs.exchange_sl = 1;
        ci.ichemcons.nexc() = 2;
        ci.ichemcons.nexref() = 1;
        ci.ichemcons.nexconv() = 1;
        cs.iexchnode(1) = p("na+");
        cs.iexchnode(2) = p("ca+2");
        cs.multixsite3(1, 1) = 1.0;
        cs.multixsite3(1, 2) = 0.4;
        cs.kddca.nkdd = 1;
        cs.kddca.name(1) = "na+";

        size_chem_state(r, NB);
        r.flw.transpor1 = NB;
        ci.transport.resize(NB, 11);
        auto& g = r.drv;
        g.soch[1] = "ROCK1";
        g.soch[2] = "ROCK2";
        g.e2.resize(NB);
        g.e4.resize(NB);
        g.e6.resize(NB, 25.0);
        r.flw.phirct.resize(NB, 2);
        r.flw.rock_density1.resize(NB);
        r.flw.heattran.resize(NB, 2);
        r.cpl.solute7.resize(NB, 0.0);
        r.cpl.solute9.resize(NB, 0.0);
        const i64 rock[] = {1, 2, 1, 2, 1};
        const i64 zones[NB][6] = {{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {2, 2, 0, 1, 0, 2}, {0, 0, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 0}};
        const double phi[] = {0.2, 0.1, 0.3, 0.25, 0.2}, rho[] = {2.5, 2.5, 2.0, 2.0, 2.65};
        const i64 cols[] = {1, 3, 4, 5, 6, 7};
        for (i64 n = 1; n <= NB; ++n) {
            g.e2(n) = rock[n - 1];
            g.e4(n) = r.flw.phirct(n, 1) = r.flw.phirct(n, 2) = phi[n - 1];
            r.flw.rock_density1(n) = rho[n - 1];
            r.flw.heattran(n, 1) = 25.0;
            r.flw.heattran(n, 2) = 298.15;
            for (int k = 0; k < 6; ++k) ci.transport(n, cols[k]) = zones[n - 1][k];
        }
        r.cpl.solute7(1) = 0.1;   // gas saturation
        r.cpl.solute9(1) = 0.1;   // 1 - S_l
        r.cpl.solute9(4) = 1.0;   // dry: no exchange
    }
    void read(const std::string& text) {
        test::read_text(r, text, [&](ChemInp& rd) { read_waters_and_zones(rd); });
    }
    bool listed(const std::string& file, const std::string& s) { return test::listed(r, file, s); }
};

const std::string WATERS =
    "# waters\n2 1\n"
    "1 25.0 1.0\n"
    "'h2o'  1 1.0 1.0 ' ' 0\n'h+' 0 7.0 7.0 ' ' 0\n'ca+2' 0 40.078 40.078 ' ' 0\n"
    "'na+' 1 1e-2 1e-2 ' ' 0\n'cl-' 4 1e-2 1e-2 ' ' 0\n'>soh' 1 1e-6 1e-6 ' ' 0\n*\n"
    "-1 150.0 1.0 ROCK2\n"
    "'h2o'  1 1.0 1.0 ' ' 0\n'h+' 3 1e-6 1e-6 ' ' 0\n'ca+2' 1 1e-3 1e-3 ' ' 0\n"
    "'na+' 1 0.1 0.1 ' ' 0\n'cl-' 4 0.1 0.1 ' ' 0\n'>soh' 1 1e-6 1e-6 ' ' 0\n*\n"
    "5\n"
    "'h2o'  1 1.0 1.0 ' ' 0\n'h+' 3 1e-7 1e-7 ' ' 0\n'ca+2' 1 1e-4 1e-4 ' ' 0\n"
    "'na+' 1 0.5 0.5 ' ' 0\n'cl-' 4 0.5 0.5 ' ' 0\n'>soh' 1 1e-6 1e-6 ' ' 0\n*\n";

const std::string MINERAL_ZONES =
    "# mineral zones\n2\n"
    "1\n'halite' 0.2 0\n0.0 5.0 1\n'kmin' 0.1 2\n1.0e-3 10.0 0\n*\n"
    "-2 ROCK2\n'mina' -0.1 0\n*\n";
const std::string GAS_ZONES = "# gas zones\n2 1\n1\n'hcl(g)' 0.5\n*\n2\n*\n3\n'hcl(g)' 0.3\n*\n";
const std::string PERM_ZONES = "# permeability-porosity zones\n2\n1\n1 1.0 2.0\n2\n3 0.5 0.0\n*\n";
const std::string ADS_ZONES = "# adsorption zones\n1\n1 1\n'>soh' 0 2.65\n*\n";
const std::string KD_ZONES = "# Kd zones\n2\n1\n'na+' 2.6 0.5\n*\n2\n*\n";
const std::string EXCH_ZONES = "# exchange zones\n1\n1 5.0\n";

std::string lower_part() { return WATERS + MINERAL_ZONES + GAS_ZONES + PERM_ZONES + ADS_ZONES + KD_ZONES + EXCH_ZONES; }

TEST(Zones, EveryBlockHoldsItsWaterAndZones) {
    ZoneGrid s;
    s.read(lower_part());
    kx::Run& r = s.r;
    const auto& cs = r.chs;
    const auto& cg = cs.chemgrid;
    const auto& vm = cs.vmineral;
    const i64 na = s.p("na+"), cl = s.p("cl-"), h2o = s.p("h2o");

    struct Row {
        i64 water;           // the initial water the block holds (0 none)
        i64 iziw;            // its initial-water index afterwards
        double halite_kin;   // volume fraction of kinetic halite
        double kmin, mina;   // and of kmin, mina
        double sum;          // the zone's sum of fractions as read
        double p_hcl;        // partial pressure of hcl(g)
        i64 law;
        double a, b;
        double sarea;
        i64 ads_flag;
    } rows[] = {
        {1, 1, 0.2, 0.1, 0.0, 0.3, 0.5, 1, 1.0, 2.0, 100.0, 1},
        {2, 2, 0.0, 0.0, 0.1, 0.1, -1.0, 0, 0.0, 0.0, 0.0, 0},     // ROCK2, rho 2.5: the mass fraction 0.1 gives 0.1
        {2, 2, 0.0, 0.0, 0.08, 0.1, -1.0, 3, 0.5, 0.0, 100.0, 1},  // index 2 with ROCK2 present; rho 2.0 gives 0.08
        {2, 2, 0.0, 0.0, 0.08, 0.1, 0.5, 0, 0.0, 0.0, 0.0, 0},
        {0, 0, 0.0, 0.0, 0.0, 0.0, 0.0, 0, 0.0, 0.0, 0.0, 0},
    };
    const double p_water2 = cs.trangas3(2, 1);
    for (i64 n = 1; n <= ZoneGrid::NB; ++n) {
        SCOPED_TRACE(n);
        const Row& w = rows[n - 1];
        const double phi0 = r.flw.phirct(n, 2);
        EXPECT_EQ(r.chin.transport(n, 1), w.iziw);
        if (w.water == 0) {
            EXPECT_EQ(cg.conc(n, na), 0.0);
            EXPECT_EQ(cg.ph(n), 0.0);
            EXPECT_EQ(cs.prevconc.conc(n, na), 0.0);
        } else {
            EXPECT_NEAR(cg.ttot(n, na), w.water == 1 ? 0.01 : 0.1, 1e-12);
            EXPECT_EQ(cg.conc(n, h2o), 55.50929781);
            EXPECT_NEAR(cg.ph(n), w.water == 1 ? 7.0 : 6.0, 1e-9);
            EXPECT_DOUBLE_EQ(cg.ut(n, cl), cg.ttot(n, cl));   // kg of water per litre 1 without flow data
        }
        // minerals: amount = vf (1 - phi0) / V_m; the twin's equilibrium amount is cleared
        EXPECT_EQ(vm.amount(n, 1), 0.0);
        EXPECT_NEAR(vm.initial_amount(n, 4), w.halite_kin * (1.0 - phi0) / VM_HALITE, 1e-12);
        EXPECT_NEAR(vm.amount(n, 3), w.kmin * (1.0 - phi0) / VM_KMIN, 1e-12);
        EXPECT_NEAR(vm.amount(n, 2), w.mina * (1.0 - phi0) / VM_MINA, 1e-12);
        EXPECT_NEAR(vm.unreactive_fraction(n), (1.0 - w.sum) * (1.0 - phi0), 1e-12);
        EXPECT_EQ(cs.imineral(n, 3), n == 1 ? 1 : 0);
        // gases: a zone value above 0 replaces the water's pressure; the zone
        // without records recomputes every block's concentration
        if (w.p_hcl >= 0.0) EXPECT_DOUBLE_EQ(cs.trangas3(n, 1), w.p_hcl);
        else EXPECT_DOUBLE_EQ(cs.trangas3(n, 1), p_water2);
        const double sg = r.cpl.solute7(n);
        EXPECT_NEAR(cg.gas(n, 1), cs.trangas3(n, 1) * phi0 * sg / (0.083144 * 298.15), 1e-15);
        EXPECT_EQ(cs.ipplaw(n), w.law);
        EXPECT_EQ(cs.dpplaw(n, 1), w.a);
        EXPECT_EQ(cs.dpplaw(n, 2), w.b);
        EXPECT_DOUBLE_EQ(cg.sarea(n, 1), w.sarea);   // 2.65 per gram of solid: / 2.65 x 100
        EXPECT_EQ(cs.iadpoint.block_flag(n), w.ads_flag);
    }
    // the volume balance of the volume-fraction zone, the mass-fraction zone at
    // the density where the mass fraction is the volume fraction, and the block without a zone
    for (i64 n : {1, 2, 5}) {
        double solid = vm.unreactive_fraction(n) + r.flw.phirct(n, 2);
        for (i64 g = 1; g <= 4; ++g) solid += vm.amount(n, g) * r.chin.minprop(g, 2);
        EXPECT_NEAR(solid, 1.0, 1e-12) << n;
    }
    EXPECT_EQ(r.chin.minprop.molar_volume(5, 2), 0.0);   // a block in no zone has no molar volumes
    EXPECT_EQ(r.chin.minprop.molar_volume(1, 2), VM_MINA);
    // kinetic geometry of block 1: kmin with radius 1e-3 and 10 cm2/g; the twin with radius 0
    const double phi = 0.2, vmin = 1e-3 * (1.0 - phi), v = VM_KMIN * vm.amount(1, 3);
    EXPECT_NEAR(cs.kincons2.grain_count(1, 1), std::max(1.0, 0.125 * vmin / 1e-9) * vmin / v, 1e-9);
    EXPECT_NEAR(cs.kincons2.area(1, 1), 0.1 * 10.0 * MW_KMIN / VM_KMIN, 1e-9);
    EXPECT_EQ(cs.kincons2.grain_count(1, 2), 1.0);
    EXPECT_EQ(cs.kincons2.area(1, 2), 5.0);
    EXPECT_EQ(cs.isarea.block(1, 1), 0);
    EXPECT_EQ(cs.isarea.block(1, 2), 1);
    EXPECT_NEAR(cs.kincons2.radius3(1, 1), 1e-9, 1e-24);
    // injection water and injection gas zone
    EXPECT_NEAR(cg.inject(1, na), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(cs.injectgas(1, 1), 0.3);
    // Kd: zone 1 as given, zone 2 left out takes retardation factor 1
    EXPECT_EQ(cs.kddca.kd(1, 1), 0.5);
    EXPECT_EQ(cs.kddca.rhos(1, 1), 2.6);
    EXPECT_EQ(cs.kddca.kd(2, 1), 1.0);
    EXPECT_EQ(cs.kddca.rhos(2, 1), 0.0);
    // exchange: block 1 holds C_T = CEC x 0.01 x (1 - phi) rho / (phi S_l) equivalents per kg
    // of water; block 4 is dry and holds none
    const double ct = 5.0 * 0.01 * 0.8 * 2.5 / (0.2 * 0.9);
    EXPECT_NEAR(cs.multixsite7(1, 1, 1) + 2.0 * cs.multixsite7(1, 1, 2), ct, 1e-9 * ct);
    EXPECT_GT(cs.multixsite7(1, 1, 2), 0.0);
    EXPECT_EQ(cs.multixsite6(4, 1), 5.0);
    EXPECT_EQ(cs.multixsite7(4, 1, 1) + cs.multixsite7(4, 1, 2), 0.0);
    EXPECT_EQ(r.chin.chemcons.valence_ratio(2), 2.0);
    // listings
    EXPECT_TRUE(s.listed("chemical.out", " MINERAL ZONE & ROCK NAME =   2  ROCK2"));
    EXPECT_TRUE(s.listed("chemical.out", "# Sum of mineral volume fractions in zone:  3.00000E-01"));
    EXPECT_TRUE(s.listed("chemical.out", "     Number of injection gas zones:   1"));
    EXPECT_TRUE(s.listed("chemical.out", "     Total number of exchange zones=   1"));
    EXPECT_TRUE(s.listed("runlog.out", "!!!! Note: species tied to same surface must use same surface area value"));
    EXPECT_EQ(r.chs.init_results.zone_kin_area(1), 0.0);   // the last zone read lists no kinetic mineral
}

TEST(Zones, ResultDoesNotDependOnBlockOrder) {
    // The rock-name zone and water reach block 3 through its index whether the
    // first block of that rock comes before or after it.
    for (bool reversed : {false, true}) {
        ZoneGrid s;
        if (reversed) {
            s.r.drv.e2(2) = 1;   // ROCK2 only in block 4, after block 3
        }
        s.read(lower_part());
        EXPECT_NEAR(s.r.chs.vmineral.amount(3, 2), 0.08 * 0.7 / VM_MINA, 1e-12) << reversed;
        EXPECT_EQ(s.r.chin.transport(3, 3), 2) << reversed;
        // the same rule for the initial water named by rock
        EXPECT_NEAR(s.r.chs.chemgrid.ttot(3, s.p("na+")), 0.1, 1e-12) << reversed;
    }
}

TEST(Zones, ErrorsOfTheZoneBlocks) {
    const std::string M = MINERAL_ZONES, G = GAS_ZONES, P = PERM_ZONES, A = ADS_ZONES, K = KD_ZONES, X = EXCH_ZONES;
    auto with = [](std::string t, const std::string& from, const std::string& to) { return t.replace(t.find(from), from.size(), to); };
    struct Case {
        const char* what;
        std::string zones;
        const char* file;
        const char* line;
    } cases[] = {
        {"unknown mineral", with(M, "'kmin' 0.1 2", "'quartz' 0.1 2") + G + P + A + K + X, "chemical.out",
         "     Mineral quartz       is not included in the list of minerals for the system"},
        {"short mineral record", with(M, "'kmin' 0.1 2", "'kmin' 0.1") + G + P + A + K + X, "chemical.out",
         "error reading initial mineral zone=    1"},
        {"bad kinetic values", with(M, "1.0e-3 10.0 0", "1.0e-3 ten 0") + G + P + A + K + X, "runlog.out",
         "error reading initial mineral zone in chemical.inp"},
        {"unknown gas", M + with(G, "'hcl(g)' 0.5", "'co2(g)' 0.5") + P + A + K + X, "chemical.out",
         "     Gas co2(g)       is not included in the list of gases for the system"},
        {"more than 20 injection gas zones", M + with(G, "2 1\n", "2 21\n") + P + A + K + X, "chemical.out",
         "more than 20 injection gas zones"},
        {"short law record", M + G + with(P, "1 1.0 2.0", "1 1.0") + A + K + X, "chemical.out",
         "error reading permeability-porosity zone=    1"},
        {"unknown surface species", M + G + P + with(A, "'>soh' 0", "'>xoh' 0") + K + X, "chemical.out",
         "Cannot find the adsorption zone species>xoh"},
        {"retardation below 1", M + G + P + A + with(K, "'na+' 2.6 0.5", "'na+' 0.0 0.5") + X, "chemical.out",
         "Error: Retardation factor must be >=1"},
        {"unknown Kd species", M + G + P + A + with(K, "'na+' 2.6", "'cl-' 2.6") + X, "chemical.out",
         "Error: The Kd species name is not correct"},
        {"more than 30 Kd zones", M + G + P + A + with(K, "2\n1\n", "31\n1\n") + X, "chemical.out",
         " Kd zone dimension (30) is not enough"},
        {"Kd zone number 31", M + G + P + A + with(K, "*\n2\n*", "*\n31\n*") + X, "chemical.out",
         " Kd zone number   31 is outside 1 to 30"},
        {"short exchange record", M + G + P + A + K + "# exchange\n1\n1\n", "runlog.out",
         "error reading initial cation exchange zone=    1"},
    };
    for (const auto& c : cases) {
        ZoneGrid s;
        EXPECT_THROW(s.read(WATERS + c.zones), RunStop) << c.what;
        EXPECT_TRUE(s.listed(c.file, c.line)) << c.what;
    }
}

TEST(Zones, MineralWithoutMolarVolumeStopsWhereItWouldDivide) {
    // a fraction of it, or an area per gram of it, needs its molar volume
    for (const char* rec : {"'kmin' 0.1 0\n1.0e-3 10.0 1\n", "'kmin' 0.0 0\n1.0e-3 10.0 0\n"}) {
        ZoneGrid s;
        s.r.chin.minprop(3, 2) = 0.0;
        std::string m = MINERAL_ZONES;
        m.replace(m.find("'kmin' 0.1 2\n1.0e-3 10.0 0\n"), 27, rec);
        EXPECT_THROW(s.read(WATERS + m + GAS_ZONES + PERM_ZONES + ADS_ZONES + KD_ZONES + EXCH_ZONES), RunStop) << rec;
        EXPECT_TRUE(s.listed("chemical.out", "     Mineral kmin         has no molar volume")) << rec;
    }
}

TEST(Zones, MineralNamedTwiceCountsOnceInTheUnreactiveFraction) {
    ZoneGrid s;
    std::string m = MINERAL_ZONES;
    m.replace(m.find("'kmin' 0.1 2"), 12, "'halite' 0.3 0\n0.0 5.0 1\n'kmin' 0.1 2");
    s.read(WATERS + m + GAS_ZONES + PERM_ZONES + ADS_ZONES + KD_ZONES + EXCH_ZONES);
    // halite given 0.2 then 0.3: the last record holds, and the sum is 0.3 + 0.1
    EXPECT_NEAR(s.r.chs.vmineral.unreactive_fraction(1), 0.6 * 0.8, 1e-12);
    EXPECT_NEAR(s.r.chs.vmineral.amount(1, 4), 0.3 * 0.8 / VM_HALITE, 1e-12);
}

}  // namespace
}  // namespace kx::chem_setup
