// The chemical system that init builds from a chemical.inp with every record
// kind and the small database of the reader tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <iostream>

#include "chem_input/db_storage.hpp"
#include "init_fixture.hpp"

namespace cs = kx::chem_setup;
namespace ci = kx::chem_input;
using kx::i64;

namespace {

TEST(InitSystem, FixtureFillsEveryRecord) {
    inittest::InitRun t;
    t.run(inittest::data("chemical/chemical.inp"));
    const auto& d = t.r->chin;
    auto& s = t.r->chs;
    // Primary species, normalised, and the surface species on its surface.
    EXPECT_EQ(d.solute11(1), 8);
    EXPECT_EQ(d.solute11(2), 7);
    EXPECT_EQ(d.solute11(3), 1);
    EXPECT_EQ(d.names(2), "h+");
    EXPECT_EQ(d.names(3), "ca+2");
    EXPECT_EQ(s.aqkin16(1), 1);   // water is not transported
    EXPECT_EQ(s.aqkin16(7), 1);
    EXPECT_EQ(s.aqkin16(8), 2);
    EXPECT_EQ(s.iadpoint.nsurf, 1);
    EXPECT_EQ(s.surface1(1), "calcite");
    EXPECT_EQ(s.iadpoint.model(1), 1);
    EXPECT_DOUBLE_EQ(d.adsnode.capacitance(1), 1.2);
    EXPECT_DOUBLE_EQ(d.adsnode.site_density(1), 2.0e-6);
    EXPECT_EQ(s.iadpoint.area_mode(1), 4);   // calcite, the last mineral of that name
    // Complexes listed, resolved against the database.
    EXPECT_EQ(d.ichemcons(1), 4);
    EXPECT_EQ(d.aqxs, 1);
    EXPECT_EQ(d.names(ci::NAMES_AQ + 8 + 4), "cahco3+");
    EXPECT_EQ(d.ichemnode.aq(4, 1), 2);
    EXPECT_EQ(d.ichemnode.aq(4, 2), 3);   // ca+2
    EXPECT_EQ(d.ichemnode.aq(4, 3), 6);   // hco3-
    // Special species.
    EXPECT_EQ(d.ichemcons(6), 1);
    EXPECT_EQ(d.ichemcons(7), 2);
    EXPECT_EQ(d.ichemcons(8), 9);
    EXPECT_EQ(d.ichemcons(5), 0);
    EXPECT_EQ(s.co2_gene, 6);
    EXPECT_EQ(s.co2_gene1, 1);
    // Minerals: one equilibrium, three kinetic, the last the twin of the first.
    EXPECT_EQ(d.ichemcons(3), 4);
    EXPECT_EQ(d.ichemcons(2), 1);
    EXPECT_EQ(d.kincons1, 3);
    EXPECT_EQ(d.ichemnode.eqtwin(3), 1);
    EXPECT_EQ(d.ichemnode.eqtwin(1), 0);
    EXPECT_DOUBLE_EQ(d.preckin.logomega_eq(1), 0.5);
    EXPECT_DOUBLE_EQ(d.preckin.sst2(1), 60.0);
    // gypsum: dissolution with pH dependence, precipitation with one mechanism
    EXPECT_DOUBLE_EQ(s.kincons.k25(1), 1.0e-10);
    EXPECT_NEAR(s.phdep.ah1_diss(1), 1.0e-5, 1e-20);
    EXPECT_DOUBLE_EQ(s.phdep.slope2_diss(1), -0.3);
    EXPECT_NEAR(s.phdep.ah2_diss(1), 1.0e-9, 1e-24);
    EXPECT_EQ(s.iprkin(1), 2);
    EXPECT_EQ(s.irtlaw(1), 1);
    EXPECT_DOUBLE_EQ(d.preckin.area_vf(1), 1.0e-5);
    EXPECT_EQ(s.rksdp.count(1), 1);
    EXPECT_EQ(s.rksdp.species(1, 1, 1), 2);
    EXPECT_DOUBLE_EQ(d.preckin.logomega(1), 1.5);
    EXPECT_DOUBLE_EQ(d.preckin.sstk1(1), 0.0);   // -10 clamped
    // halite: two dissolution mechanisms; h+, ca+2, co2(aq) resolved on the aqueous list
    EXPECT_EQ(s.rksd.count(2), 2);
    EXPECT_EQ(s.rksd.nspecies(2, 1), 2);
    EXPECT_EQ(s.rksd.species(2, 1, 2), 3);
    EXPECT_EQ(s.rksd.species(2, 2, 1), 8 + 2);
    EXPECT_EQ(s.iprkin(2), 0);
    // kinetic calcite: the "/" keeps the defaults behind eta
    EXPECT_DOUBLE_EQ(s.kincons.eta(3), 0.8);
    EXPECT_DOUBLE_EQ(s.kincons.theta(3), 1.0);
    EXPECT_DOUBLE_EQ(d.preckin.eta(3), 1.0);
    // Salts and solid solutions.
    EXPECT_EQ(s.dry_salt.nsalt, 1);
    EXPECT_EQ(s.dry_salt.mineral(1), 3);
    EXPECT_EQ(s.solsol.nss, 1);
    EXPECT_EQ(s.solsol.nmembers(1), 2);
    EXPECT_EQ(s.solsol.member(1, 1), 2);
    EXPECT_EQ(s.solsol.member(1, 2), 3);
    // Gases.
    EXPECT_EQ(d.ichemcons(4), 1);
    EXPECT_EQ(s.gasfix.nfix, 1);
    EXPECT_EQ(s.gasfix.list(1), 1);
    // Surface complexes linked to the surface species.
    EXPECT_EQ(d.ichemcons(11), 2);
    EXPECT_EQ(s.iadpoint.psurf_of_complex(1), 8);
    EXPECT_EQ(s.iadpoint.surf_of_complex(2), 1);
    // Kd and decay.
    EXPECT_EQ(s.kddca.nkdd, 1);
    EXPECT_EQ(s.kddca.of_species(4), 1);
    EXPECT_EQ(s.kddca.of_species(3), 0);
    // Exchange.
    EXPECT_EQ(s.multixsite1, 1);
    EXPECT_EQ(d.ichemcons(12), 2);
    EXPECT_EQ(d.ichemcons(13), 1);
    EXPECT_EQ(d.ichemcons(14), 1);
    EXPECT_EQ(s.iexchnode(2), 3);
    EXPECT_DOUBLE_EQ(s.exchnode(2, 3), 1.0);
    EXPECT_DOUBLE_EQ(s.multixsite3(1, 2), 0.4);
    // Aqueous kinetics: stoichiometry and terms resolved.
    EXPECT_EQ(s.aqkin2, 1);
    EXPECT_EQ(s.aqkin5.ncomp(1), 2);
    EXPECT_EQ(s.aqkin6.primary(1, 1), 4);
    EXPECT_EQ(s.aqkin6.primary(1, 2), 3);
    EXPECT_DOUBLE_EQ(s.aqkin6.nu(1, 1), -1.0);
    EXPECT_EQ(s.aqkin3.affinity_form(1), 1);
    EXPECT_DOUBLE_EQ(s.aqkin3.logk(1), 0.5);
    EXPECT_EQ(s.aqkin22(1), 2);
    EXPECT_EQ(s.aqkin14.n(1, 1), -1);
    EXPECT_EQ(s.aqkin33(1, 1, 1, 1), 2);   // h+
    EXPECT_EQ(s.aqkin33(1, 1, 1, 4), 3);   // ca+2
    EXPECT_EQ(s.aqkin33(1, 1, 1, 5), 4);   // na+, total concentration
    EXPECT_DOUBLE_EQ(s.aqkin4(1, 2, 2), 50.0);
    // log K at 25 C of calcite from the fitted coefficients.
    EXPECT_NEAR(t.k25.min(1), 1.849, 0.01);
    EXPECT_TRUE(inittest::InitRun::has(t.chem(), " --> Finished reading chemical.inp file"));
}

}  // namespace

namespace {

std::string file_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// chemical.out of the fixture is the reviewed listing, byte for byte; the
// lines gfortran wrote from the input values with the same edit descriptors
// (tests/data/chemical/golden_lines.f90) stand in it unchanged.
TEST(InitListing, ChemicalOutMatchesTheReviewedListing) {
    inittest::InitRun t;
    t.run(inittest::data("chemical/chemical.inp"));
    t.r->files.flush_all();
    const std::string got = file_bytes(t.dir / "chemical.out");
    const std::string golden = std::string(KX_TEST_DATA) + "/chemical/chemical.out.golden";
    EXPECT_EQ(got, file_bytes(golden));
    std::set<std::string> lines;
    std::istringstream in(got);
    for (std::string l; std::getline(in, l);) lines.insert(l);
    std::ifstream gf(std::string(KX_TEST_DATA) + "/chemical/golden_lines_gfortran.txt");
    int n = 0;
    for (std::string l; std::getline(gf, l); ++n) EXPECT_TRUE(lines.count(l)) << "gfortran line missing: [" << l << "]";
    EXPECT_GT(n, 20);
}

}  // namespace
