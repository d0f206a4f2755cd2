// A reactive run set up from its files: flow.inp, solute.inp, chemical.inp
// and the shipped database in a run directory, through the time loop with
// flow and transport (MOPR(1) = 3). The set-up must fill every block from the
// initial water and the mineral zone, and a closed column of one uniform water
// must keep it.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "../coupling/reactive_run_fixture.hpp"
#include "chem_input/db_common.hpp"
#include "driver/driver.hpp"

namespace kx::test {
namespace {

const char* const CHEMICAL_INP =
    "# a calcite water\n"
    "Calcite water in a closed column\n"
    "# primary species\n"
    "'h2o' 0\n'h+' 0\n'ca+2' 0\n'na+' 0\n'cl-' 0\n'hco3-' 0\n*\n"
    "# aqueous kinetics\n*\n"
    "# complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n*\n"
    "# minerals\n'calcite' 0 0 0 0\n0 0 0\n*\n"
    "# gases\n'co2(g)' 0\n*\n"
    "# surface complexes\n*\n# Kd and decay\n*\n# exchange\n*\n"
    "# waters\n1 1\n"
    "1 20.0 1.0\n"
    "'h2o'   1 1.0   1.0   ' ' 0\n"
    "'h+'    2 1e-8  1e-8  'calcite' 0\n"
    "'ca+2'  1 1e-3  1e-3  ' ' 0\n"
    "'na+'   1 1e-2  1e-2  ' ' 0\n"
    "'cl-'   4 1e-2  1e-2  ' ' 0\n"
    "'hco3-' 1 2e-3  2e-3  ' ' 0\n"
    "*\n"
    "7 20.0 1.0\n"
    "'h2o'   1 1.0   1.0   ' ' 0\n"
    "'h+'    3 1e-7  1e-7  ' ' 0\n"
    "'ca+2'  1 1e-4  1e-4  ' ' 0\n"
    "'na+'   1 0.1   0.1   ' ' 0\n"
    "'cl-'   4 0.1   0.1   ' ' 0\n"
    "'hco3-' 1 1e-4  1e-4  ' ' 0\n"
    "*\n"
    "# mineral zones\n1\n1\n'calcite' 0.25 0\n*\n"
    "# gas zones\n'*'\n"
    "# permeability-porosity zones\n1\n1\n0 0.0 0.0\n*\n"
    "# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";

TEST(ChemicalSetup, ReactiveRunFromFilesFillsEveryBlockAndKeepsAUniformWater) {
    omp_set_num_threads(1);
    Column c;
    c.n = 12;
    c.por = 0.2;
    c.boundary = false;
    c.t0 = c.tb = 20.0;
    c.timax = 2.0e3;
    c.delten = c.deltmx = 500.0;
    c.extra = "REACT----1\n3001\n";
    ColumnRun run(c, "setup_from_files");
    std::string solute = solute_inp(2, 5, 1e-9);
    const std::string zones = "1  1  1  1  0  0  1  1  0  0";
    solute.replace(solute.find(zones), zones.size(), "1  1  1  0  0  0  1  0  0  0");
    std::ofstream(run.dir / "solute.inp") << solute;
    std::ofstream(run.dir / "chemical.inp") << CHEMICAL_INP;
    std::filesystem::copy_file(std::filesystem::path(KX_SOURCE_DIR) / "data" / "thermok.dat", run.dir / "thermok.dat");
    run.go();
    ASSERT_EQ(run.status, 0) << run.stop_text;

    kx::Run& r = run.r();
    const auto& ci = r.chin;
    const auto& cs = r.chs;
    auto idx = [&](const char* name) {
        for (i64 i = 1; i <= ci.solute11(1); ++i)
            if (chem_input::same_name(ci.names(i), name)) return i;
        return i64{0};
    };
    const i64 ca = idx("ca+2"), na = idx("na+"), cl = idx("cl-"), h2o = idx("h2o");
    ASSERT_GT(ca * na * cl * h2o, 0);
    EXPECT_EQ(cs.nblocks, c.n);   // the state is sized to the grid
    // the injection water: row 1 whatever its header number, totals per kg of water
    EXPECT_NEAR(cs.chemgrid.inject(1, na), 0.1, 1e-12);
    // charge balance at pH 7: Na + 2 Ca - HCO3 (about 0.8 of the carbonate at pH 7)
    EXPECT_NEAR(cs.chemgrid.inject(1, cl), 0.1 + 2e-4 - 0.8e-4, 1e-5);

    const double vm = ci.minprop(1, 2);   // calcite, L/mol
    EXPECT_NEAR(vm, 0.036934, 1e-9);
    for (i64 n = 1; n <= c.n; ++n) {
        SCOPED_TRACE(n);
        // the water: calcite fixes pH, chloride balances the charge
        EXPECT_NEAR(cs.min_si(n, 1), 0.0, 1e-6);
        EXPECT_NEAR(cs.chemgrid.ttot(n, na), 0.01, 1e-12);
        EXPECT_EQ(cs.chemgrid.conc(n, h2o), 55.50929781);
        EXPECT_GT(cs.chemgrid.ph(n), 7.0);
        // transport of a uniform water in a closed column changes nothing
        const double f = cs.chemgrid.utold(n, na) / cs.chemgrid.ttot(n, na);
        EXPECT_GT(f, 0.9);
        EXPECT_LE(f, 1.0);
        EXPECT_NEAR(cs.chemgrid.ut(n, cl), cs.chemgrid.ttot(n, cl) * f, 1e-9 * cs.chemgrid.ttot(n, cl));
        // the mineral zone: 0.25 of the solid, the rest unreactive
        const double phi0 = r.flw.phirct(n, 2);
        EXPECT_NEAR(phi0, 0.2, 1e-12);
        EXPECT_NEAR(cs.vmineral.initial_amount(n, 1), 0.25 / vm * 0.8, 1e-9);
        EXPECT_NEAR(cs.vmineral.amount(n, 1) * vm + cs.vmineral.unreactive_fraction(n) + phi0, 1.0, 1e-12);
        EXPECT_EQ(ci.minprop.molar_volume(n, 1), vm);
    }
    // each water's speciation report, its header number for the injection water
    EXPECT_EQ(run.count("chdump.out", "  INITIAL WATER NUMBER:    1"), 1);
    EXPECT_EQ(run.count("chdump.out", "  INJECTION WATER NUMBER:    7"), 1);
    EXPECT_EQ(run.count("chdump.out", "  SPECIATION TEMPERATURE (C):     20.000    PRESSURE (bar):      1.000"), 2);
    // the iteration record opens with the water speciation
    EXPECT_EQ(run.count("iter.out", "InWat"), 1);
    EXPECT_EQ(run.count("chemical.out", " --> Finished reading chemical.inp file"), 1);
}

}  // namespace
}  // namespace kx::test

#include "chem_setup/setup.hpp"
#include "init_fixture.hpp"

namespace {

// The fixture chemical.inp (a surface site tied to calcite) on one grid block
// through the whole set-up: the block's sites are equilibrated with its water,
// and the sites are conserved: free plus complexed sites equal the total the
// adsorption zone gives.
TEST(ChemicalSetup, SurfacesOfTheFixtureAreEquilibratedWithTheInitialWater) {
    inittest::InitRun t;
    kx::Run& r = *t.r;
    r.flw.transpor1 = 1;
    r.chin.transport.resize(1, 11);
    for (kx::i64 c : {1, 3, 4, 5, 6, 7}) r.chin.transport(1, c) = 1;
    r.drv.e2.resize(1, 1);
    r.drv.e4.resize(1, 0.3);
    r.drv.e5.resize(1, 1e5);
    r.drv.e6.resize(1, 25.0);
    r.flw.phirct.resize(1, 2, 0.3);
    r.flw.rock_density1.resize(1, 2.65);
    r.flw.heattran.resize(1, 2, 25.0);
    r.flw.heattran(1, 2) = 298.15;
    r.cpl.solute7.resize(1, 0.0);
    r.cpl.solute9.resize(1, 0.0);
    r.cpl.solute8.resize(1, 1.0);
    r.drv.e1.resize(1, "ROC 1");
    r.chin.icontrol(1) = 1;   // a speciation report of every block equilibrated
    t.write("chemical.inp", inittest::data("chemical/chemical.inp"));
    kx::chem_setup::chemical_setup(r);
    r.files.flush_all();
    kx::i64 blocks = 0, waters = 0;
    for (const auto& l : r.files.get("chdump.out").lines()) {
        blocks += l == "  ELEMENT:         ROC 1";
        waters += l.rfind("  INITIAL WATER NUMBER:", 0) == 0;
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_GE(waters, 1);
    const auto& cs = r.chs;
    const auto& cg = cs.chemgrid;
    const kx::i64 soh = 8, npri = r.chin.solute11(1);
    ASSERT_EQ(r.chin.names(soh), ">soh");
    EXPECT_GT(cg.surfc(1, 1) + cg.surfc(1, 2), 0.0);   // >soh2+ and >so- formed
    EXPECT_EQ(cs.iadpoint.block_flag(1), 0);
    // the site total: area per kg of water, the zone's 1.0 m2 per m3 of calcite times the
    // calcite volume 0.1 (1 - phi) per m3 of medium over phi rho (kg of water per m3 of
    // medium), times the site density 2e-6 mol/m2; free >soh and the two complexes
    // (one site each) hold it all, each per kg of the block's water (1 kg per litre),
    // although the solve's own water amount is well below that (the fixture's
    // database makes 6 mol/kg of OH-, whose water takes 10 % of the total water)
    const double total = 1.0 * 0.1 * (1.0 - 0.3) / (0.3 * 1000.0) * 2.0e-6;
    EXPECT_NEAR(cg.ttot(1, soh) / total, 1.0, 1e-9);
    const kx::i64 h2o = 1;
    const double xw = cg.ut(1, h2o) / cg.ttot(1, h2o);
    ASSERT_LT(xw, 0.95);
    const double held = cg.conc(1, soh) + cg.surfc(1, 1) + cg.surfc(1, 2);
    EXPECT_NEAR(held / total, 1.0, 1e-6) << xw;
    EXPECT_TRUE(std::isfinite(cg.ph(1)));
    EXPECT_LT(npri, 9);
}

}  // namespace
