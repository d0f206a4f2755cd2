// The shipped database through the whole set-up: a NaCl system read from
// chemical.inp, and the activity model with the ion sizes it carries.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_input/db_pitzer.hpp"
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
          "'halite' 0 0 0 0\n0 0 0\n*\n*\n*\n*\n*\n'*'\n*\n*\n*\n*\n*\n*\n*\n");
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

namespace {

// The shipped Pitzer database (data0.ypf converted, its Pitzer section kept)
// through the set-up with the Pitzer model: the Na+-Cl- parameters of the
// public file, with a5 = a6 = 0 added to its four-term functions.
TEST(ShippedDatabase, PitzerSectionReadsForNaCl) {
    inittest::InitRun t;
    t.write("thermok.dat", inittest::read_text(std::string(KX_SOURCE_DIR) + "/data/thermok_pitzer.dat"));
    t.r->drv.mop_react.mopr[21] = 1;
    t.run("# NaCl brine\nNaCl with the Pitzer database\n#\n'h2o' 0\n'h+' 0\n'na+' 0\n'cl-' 0\n*\n*\n*\n"
          "'halite' 0 0 0 0\n0 0 0\n*\n*\n*\n*\n*\n'*'\n*\n*\n*\n*\n*\n*\n*\n");
    const auto& d = t.r->chin;
    const auto& pi = d.ptzindex1;
    i64 cna = 0, acl = 0;
    for (i64 k = 1; k <= pi.ncat; ++k)
        if (d.names(kx::chem_input::NAMES_AQ + pi.cat(k)) == "na+") cna = k;
    for (i64 k = 1; k <= pi.nani; ++k)
        if (d.names(kx::chem_input::NAMES_AQ + pi.ani(k)) == "cl-") acl = k;
    ASSERT_GT(cna, 0);
    ASSERT_GT(acl, 0);
    const i64 pair = pi.pair_ca(cna, acl);
    ASSERT_GT(pair, 0);
    // data0.ypf.R2, Na+ Cl- beta(0): a1..a4.
    const double beta0[] = {7.45618073E-02, -4.70789056E+02, -1.85114134E+00, 1.65564633E-03, 0.0, 0.0};
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(d.ptzpara_ft(pair, kx::chem_input::PTZ_BETA0 + k), beta0[k]) << "a" << k + 1;
    EXPECT_DOUBLE_EQ(d.ptzpara_ft(pair, kx::chem_input::PTZ_BETA1), 2.75240690E-01);
    EXPECT_DOUBLE_EQ(d.chemcons.zsq(3), 1.0);
}

}  // namespace
