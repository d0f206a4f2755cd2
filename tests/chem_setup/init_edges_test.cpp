// Edge cases of the chemical set-up: special species, the data files of
// diffusion and conductivity, the aqueous-kinetics frame, exchange and
// surface details.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_input/db_storage.hpp"
#include "init_fixture.hpp"

namespace {

using inittest::replaced;
using kx::i64;

std::string base() { return inittest::system_only(); }
std::string database() { return inittest::data("thermodb/own_format.dat"); }

// The fixture database with the two diffusion values on every primary record
// (read with the membrane option) and co2(aq) as a primary species.
std::string database_with_diffusion() {
    std::string db = database();
    for (const char* w : {"18.015\n", "1.0079\n", "40.078\n", "22.990\n", "35.453\n", "61.017\n", "999.999\n"}) {
        std::string with(w);
        with.insert(with.size() - 1, " 0 0");
        db = replaced(db, w, with);
    }
    return replaced(db, "'>soh'  0.00  0.00  0.0\n", "'>soh'  0.00  0.00  0.0 0 0\n'co2(aq)' 3.00 0.00 44.01 0 0\n");
}

TEST(InitEdges, SpecialSpeciesAndWaterTransport) {
    // The later of hco3- and co2(aq) among the primaries carries CO2; with the
    // membrane option water keeps its flag.
    inittest::InitRun t;
    t.r->drv.mop_react.mopr[25] = 1;
    t.write("thermok.dat", database_with_diffusion());
    std::string in = replaced(replaced(base(), "'h2o'    0", "'H2O'    0"), "'so4-2'  1\n", "'so4-2'  1\n'co2(aq)' 0\n");
    in = replaced(in, "'co2(aq)'\n'co3-2'", "'co3-2'");
    in = replaced(in, "1.0e-9 10.0 1 'co2(aq)' 1.0", "1.0e-9 10.0 1 'hco3-' 1.0");
    t.run(in);
    const auto& d = t.r->chin;
    EXPECT_EQ(d.ichemcons(6), 1);
    EXPECT_EQ(t.r->chs.aqkin16(1), 0);
    EXPECT_EQ(t.r->chs.co2_gene, 8);
    EXPECT_EQ(d.names(kx::chem_input::NAMES_AQ + 8), "co2(aq)");
}

TEST(InitEdges, EmptyBlocksAndAutomaticSelection) {
    // No aqueous kinetics (no closing record), no complexes: every database
    // complex of the primaries is taken; no surface complexes listed while a
    // surface species exists: the surface complexes are taken as well.
    std::string in = base();
    const auto k0 = in.find("# aqueous kinetics\n");
    const auto k1 = in.find("# aqueous complexes\n");
    in.replace(k0, k1 - k0, "# aqueous kinetics\n*\n");
    in = replaced(in, "'oh-'\n'co2(aq)'\n'co3-2'\n'CaHCO3+'\n", "");
    in = replaced(in, "'>soh2+'\n'>so-'\n", "");
    inittest::InitRun t;
    t.run(in);
    const auto& d = t.r->chin;
    EXPECT_EQ(t.r->chs.aqkin2, 0);
    EXPECT_EQ(d.aqxs, 0);
    EXPECT_EQ(d.ichemcons(1), 6);   // all six complexes of the database
    EXPECT_EQ(d.ichemcons(11), 2);
    const auto chem = t.chem();
    EXPECT_TRUE(inittest::InitRun::has(chem, " AQUEOUS COMPLEXES will be automatically selected from the thermodynamic database"));
    EXPECT_TRUE(inittest::InitRun::has(chem, " Surface complexes will be automatically selected from the thermodynamic database"));
    EXPECT_TRUE(inittest::InitRun::has(chem, "   ntrx =   0"));
}

TEST(InitEdges, SurfacesSharedBlankAndNamedSurface) {
    // Surfaces A, A, B: tied to 1, 1, 2; a model change on a shared surface
    // warns once per earlier species and replaces the surface's model; a blank
    // surface name is no_mineral; a name beginning "surface" has area mode -1.
    inittest::InitRun t;
    t.write("thermok.dat", replaced(database(), "'>soh'  0.00  0.00  0.0\n",
                                    "'>soh'  0.00  0.00  0.0\n'>s2'  0 0 0\n'>s3'  0 0 0\n"));
    t.run(replaced(base(), "'>soh'   2  'calcite'  2.0e-6  1  1.2\n",
                   "'>soh'   2  'surface1'  2.0e-6  1  1.2\n'>s2'   2  'surface1'  3.0e-6  2\n"
                   "'>s3'   2  ''  1.0e-6  2\n"));
    const auto& s = t.r->chs;
    EXPECT_EQ(t.r->chin.solute11(3), 3);
    EXPECT_EQ(s.iadpoint.nsurf, 2);
    EXPECT_EQ(s.iadpoint.surf_of_psurf(1), 1);
    EXPECT_EQ(s.iadpoint.surf_of_psurf(2), 1);
    EXPECT_EQ(s.iadpoint.surf_of_psurf(3), 2);
    EXPECT_EQ(s.iadpoint.model(1), 2);
    EXPECT_DOUBLE_EQ(t.r->chin.adsnode.capacitance(1), 0.0);
    EXPECT_EQ(s.surface1(2), "no_mineral");
    EXPECT_EQ(s.iadpoint.area_mode(1), -1);
    EXPECT_EQ(s.iadpoint.area_mode(2), 0);
    const auto chem = t.chem();
    EXPECT_TRUE(inittest::InitRun::has(chem, "     !!!! Species tied to same surface must use same adsorption model/capacitance"));
    EXPECT_TRUE(inittest::InitRun::has(chem, "     Site density (mol_sites/m2)=   0.300E-05 Adsorption model= 2"));
}

TEST(InitEdges, KineticsOptionTwoAndNoMechanism) {
    // Option 2 adds a label line and five values after every mechanism; a
    // second reaction with nmech 0 has three records only; a line without the
    // optional values gives no affinity factor.
    std::string in = replaced(base(), "# aqueous kinetics\n1\n", "# aqueous kinetics\n2\n");
    in = replaced(in, "0  2\n1.0e-8\n1  'h+'  1  1.0\n-1\n0\n1  'ca+2' 2  1.0e-3\n1 'na+' 3 2.0e-2\n",
                  "2  2\n1.0e-8\n1  'h+'  1  1.0\n-1\n0\n1  'ca+2' 2  1.0e-3\n1 'na+' 3 2.0e-2\nlabel one\n1 2 3 4 5\n");
    in = replaced(in, "-1\n2.0e-9  50.0\n0\n0\n0\n", "-1\n2.0e-9  50.0\n0\n0\n0\nlabel two\n6 7 8 9 10\n3\n1 -1.0 'h+'\n0 0\n");
    inittest::InitRun t;
    t.run(in);
    const auto& s = t.r->chs;
    EXPECT_EQ(s.aqkin2, 2);
    EXPECT_DOUBLE_EQ(s.aqkin5.extra(1, 1), 6.0);   // the last mechanism's values
    EXPECT_EQ(s.aqkin22(2), 0);
    EXPECT_EQ(s.aqkin3.affinity_form(2), 0);
    EXPECT_DOUBLE_EQ(s.aqkin3.logk(2), 0.0);
    EXPECT_EQ(s.aqkin6.primary(2, 1), 2);
    EXPECT_TRUE(inittest::InitRun::has(t.chem(), "label two"));
}

TEST(InitEdges, ExchangeModelAndTwoSites) {
    // Mod_Xsl 3 is listed as 1; with two sites the third selectivity is ignored.
    inittest::InitRun t;
    t.run(replaced(replaced(replaced(base(), "# exchangeable cations\n1  1", "# exchangeable cations\n2  3"),
                            "'na+'   1  1  1.0", "'na+'   1  1  1.0  0.5  9.9"),
                   "'ca+2'  0  2  0.4", "'ca+2'  0  1  0.4  0.3"));
    const auto& s = t.r->chs;
    EXPECT_EQ(s.exchange_sl, 1);
    EXPECT_DOUBLE_EQ(s.multixsite3(2, 1), 0.5);
    EXPECT_DOUBLE_EQ(s.multixsite3(2, 2), 0.3);
    EXPECT_TRUE(inittest::InitRun::has(t.chem(), "     Model for exchange dependence on water saturation: Mod_Xsl =  1"));
    EXPECT_TRUE(inittest::InitRun::has(t.chem(), " na+                1             1            1.00  0.50"));
}

TEST(InitEdges, DiffusionAndConductivityFiles) {
    // Names match as written: "Na+" does not match na+; a later record of a
    // species replaces an earlier one; an ion absent from the system has index 0.
    inittest::InitRun t;
    t.r->drv.mop_react.mopr[18] = 2;
    t.r->drv.mop_react.mopr[19] = 1;
    t.write("aqdiffusion.dat", "header one\n\n'header two'\nheader three\nca+2 1.0e-9 1000.0\nNa+ 5.0e-9 0.0\n"
                               "ca+2 2.0e-9 0.0\nfe+2 1e-9 0\n");
    t.write("electric_cond.dat", "a\nb\nc\nna+ 1 2 3 4 5 6 7\nk+ 1 1 1 1 1 1 1\n");
    t.run(base());
    const auto& d = t.r->chin;
    EXPECT_DOUBLE_EQ(d.aqdiffus.d0(3), 2.0e-9);
    EXPECT_DOUBLE_EQ(d.aqdiffus.ea(3), 0.0);
    EXPECT_DOUBLE_EQ(d.aqdiffus.d0(4), 0.0);
    const auto& ion = t.r->chs.ionmolcon;
    EXPECT_EQ(ion.nion, 2);
    EXPECT_EQ(ion.species(1), 4);
    EXPECT_EQ(ion.species(2), 0);
    EXPECT_DOUBLE_EQ(ion.coef(1, 7), 7.0);
    const auto chem = t.chem();
    // D(T) of the first ca+2 record, 1e-9 exp(-1000/(8.3144 T)): 6.49e-10 at 5 C ... 7.53e-10 at 150 C.
    EXPECT_TRUE(inittest::InitRun::has(chem, "ca+2                0.6E-09  0.7E-09  0.7E-09  0.7E-09  0.8E-09"));
    EXPECT_TRUE(inittest::InitRun::has(chem, "  # Diffusing Species=                     2"));
    EXPECT_TRUE(inittest::InitRun::has(chem, " File electric_cond.dat read, # Species=                     2"));
    EXPECT_TRUE(inittest::InitRun::has(chem, "   Ion na+                  matched #                     4"));
}

}  // namespace

namespace {

TEST(InitEdges, GridDatabaseSummary) {
    // The pressure-temperature grid database: each reaction lists the range of
    // its grid, or the saturation-curve range when it has values along it only.
    inittest::InitRun t;
    t.r->drv.mop_react.mopr[17] = 1;
    t.write("thermok.dat", inittest::data("thermodb/grid.dat"));
    t.run("# grid\nGrid database\n#\n'h2o' 0\n'h+' 0\n'ca+2' 0\n'hco3-' 0\n'cl-' 0\n'na+' 0\n*\n*\n'oh-'\n'co2(aq)'\n*\n"
          "'calcite' 0 0 0 0\n0 0 0\n*\n'co2(g)' 0\n*\n*\n*\n*\n'*'\n*\n*\n*\n*\n*\n*\n*\n");
    const auto chem = t.chem();
    const auto& tv = t.r->chin.tempvars;
    EXPECT_EQ(tv(1), 25.0);
    EXPECT_EQ(tv(2), 300.0);
    EXPECT_EQ(tv(4), 500.0);
    EXPECT_EQ(tv(6), 200.0);
    EXPECT_TRUE(inittest::InitRun::has(chem, " Log K will be interpolated from P-T grid at valid P-T ranges given below"));
    // name (20 characters), a blank, then F10.2 fields
    EXPECT_TRUE(inittest::InitRun::has(chem, "oh-" + std::string(17, ' ') + " " + "     25.00    300.00      1.00    500.00"));
    EXPECT_TRUE(inittest::InitRun::has(chem, "co2(aq)" + std::string(13, ' ') + " " + "     25.00    200.00" + "     at H2O Psat"));
    const double* oh = t.r->chin.alogk_grid.table(1);
    const double* co2 = t.r->chin.alogk_grid.table(2);
    EXPECT_EQ(t.k25.aq(1), oh[1]);
    EXPECT_EQ(t.k25.aq(2), co2[0]);
}

}  // namespace
