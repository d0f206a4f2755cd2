// The shipped database through the whole set-up: a NaCl system read from
// chemical.inp, and the activity model with the ion sizes it carries.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_input/db_storage.hpp"
#include "geochem/activity.hpp"
#include "geochem/workspace.hpp"
#include "init_fixture.hpp"

namespace {

using kx::i64;

TEST(ShippedDatabase, NaClOneMolalMeanActivityCoefficient) {
    inittest::InitRun t;
    t.write("thermok.dat", inittest::read_text(std::string(KX_SOURCE_DIR) + "/data/thermok.dat"));
    t.run("# NaCl brine\nNaCl with the shipped database\n#\n'h2o' 0\n'h+' 0\n'na+' 0\n'cl-' 0\n*\n*\n*\n"
          "'halite' 0 0 0 0\n0 0 0\n*\n*\n*\n*\n*\n");
    kx::Run& r = *t.r;
    const auto& d = r.chin;
    ASSERT_EQ(d.names(3), "na+");
    EXPECT_DOUBLE_EQ(d.chemcons.a0(3), 1.91);
    EXPECT_DOUBLE_EQ(d.chemcons.a0(4), 1.81);
    // 1 mol/kg Na+ and Cl- without ion pairing (complexes at zero).
    r.chin.constraints(2) = 6.0;
    kx::geochem::Workspace w;
    kx::geochem::size_workspace(w, r);
    w.cp(1) = 1.0;
    w.cp(2) = 1e-7;
    w.cp(3) = 1.0;
    w.cp(4) = 1.0;
    for (i64 i = 1; i <= w.n.npri; ++i) w.U2(i) = w.cp(i);
    w.Xh2o = 1.0;
    w.tc = 25.0;
    w.tk = 298.15;
    kx::geochem::hkfpar(r, w.tc, w.tk, w.A, w.B, w.bnacl, w.bnacl_ion);
    kx::geochem::dh_hkf81(r, w);
    const double gpm = std::sqrt(w.gamp(3) * w.gamp(4));
    // Robinson and Stokes (1959): 0.657 at 1 mol/kg and 25 C.
    EXPECT_NEAR(gpm / 0.657, 1.0, 0.02) << gpm;
}

}  // namespace
