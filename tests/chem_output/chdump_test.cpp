// The speciation dump of a small sodium chloride water: ionic strengths and
// charge imbalance from the speciation's own molalities, the report limit,
// and reports that leave the caller's arrays as they were.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_fixture.hpp"
#include "chem_output/chdump.hpp"
#include "chem_setup/storage.hpp"

namespace kx {
namespace {

// h2o, h+, na+, cl- and a surface primary; complexes oh- (h2o - h+) and
// nacl(aq); one equilibrium and one kinetic mineral (halite-like: na+ + cl-),
// one gas, one surface complex on surface 1.
struct SaltWater {
    test::ChemRun c;
    Arr<double> cp = Arr<double>(5), gamp = Arr<double>(5), cs = Arr<double>(2), gamc = Arr<double>(2);
    Arr<double> tot_aq = Arr<double>(5), tot_sys = Arr<double>(5), min_eq = Arr<double>(1), rate = Arr<double>(1);
    Arr<double> omega = Arr<double>(1), cmg = Arr<double>(1), pgas = Arr<double>(1), cads = Arr<double>(1);
    Arr<double> psi = Arr<double>(1), fug = Arr<double>(1);
    chem_output::ChdumpInput in;

    static test::ChemSys sys() {
        test::ChemSys s;
        s.nblocks = 2;
        s.npri = 5;
        s.naqx = 2;
        s.nmequ = 1;
        s.nmkin = 1;
        s.ngas = 1;
        s.nsites = 0;
        s.nexc = 0;
        return s;
    }
    SaltWater() : c("chdump", sys()) {
        kx::Run& r = *c.r;
        auto& ci = r.chin;
        ci.solute11(2) = 4;   // the fifth primary is a surface species
        ci.ichemcons.nads() = 1;
        r.chs.iadpoint.nsurf = 1;
        chem_setup::size_chem_state(r, 2);
        const char* names[] = {"h2o", "h+", "na+", "cl-", "s_oh"};
        const double z[] = {0, 1, 1, -1, 0, -1, 0};   // primaries then oh-, nacl(aq)
        for (i64 j = 1; j <= 5; ++j) ci.names(j) = names[j - 1];
        ci.names(46) = "oh-";
        ci.names(47) = "nacl(aq)";
        ci.names(541) = "halite";
        ci.names(542) = "halite_kin";
        ci.names(601) = "co2(g)";
        ci.names(626) = "s_o-";
        for (i64 j = 1; j <= 7; ++j) {
            ci.chemcons.z(j) = z[j - 1];
            ci.chemcons2(j, 1) = z[j - 1] * z[j - 1];
            ci.chemcons2(j, 2) = std::fabs(z[j - 1]);
        }
        auto& in_ = ci.ichemnode;
        auto& st = ci.chemnode;
        in_.aq(1, 1) = 2; in_.aq(1, 2) = 1; in_.aq(1, 3) = 2; st.aq_stq(1, 1) = 1.0; st.aq_stq(1, 2) = -1.0;
        in_.aq(2, 1) = 2; in_.aq(2, 2) = 3; in_.aq(2, 3) = 4; st.aq_stq(2, 1) = 1.0; st.aq_stq(2, 2) = 1.0;
        in_.aq(1, 1) = 2;
        for (i64 g = 1; g <= 2; ++g) {
            in_.min(g, 1) = 2; in_.min(g, 2) = 3; in_.min(g, 3) = 4;
            st.min_stq(g, 1) = st.min_stq(g, 2) = 1.0;
        }
        ci.iadsnode(1, 1) = 2; ci.iadsnode(1, 2) = 5; ci.iadsnode(1, 3) = 2;   // s_o- = s_oh - h+
        ci.adsnode.stq(1, 1) = 1.0; ci.adsnode.stq(1, 2) = -1.0;
        ci.chemcons.zads(1) = -1.0;
        r.chs.iadpoint.surf_of_complex(1) = 1;
        r.chs.surface1(1) = "ferrihydrite";
        r.drv.dtdm.deltex = 100.0;
        r.drv.e1.resize(2, "BL  1");
        r.drv.e4.resize(2, 0.2);
        r.drv.e5.resize(2, 2.0e5);
        r.cpl.solute8.resize(2, 0.7);
        r.cpl.solute9.resize(2, 0.3);
        // the speciation: 1 kg of water, 0.1 mol/kg NaCl of which 0.01 paired
        cp(1) = 1.0; cp(2) = 1e-7; cp(3) = 0.09; cp(4) = 0.085; cp(5) = 1e-4;
        cs(1) = 1e-7; cs(2) = 0.01;
        gamp(1) = 0.9966; gamp(2) = 0.83; gamp(3) = 0.78; gamp(4) = 0.77; gamp(5) = 1.0;
        gamc(1) = 0.76; gamc(2) = 1.0;
        tot_aq(1) = 55.50929781; tot_aq(2) = 0.0; tot_aq(3) = 0.1; tot_aq(4) = 0.095; tot_aq(5) = 2e-4;
        for (i64 j = 1; j <= 5; ++j) tot_sys(j) = tot_aq(j);
        min_eq(1) = 0.5; rate(1) = -1e-9; omega(1) = 0.8; cmg(1) = 1e-5; pgas(1) = 0.0; fug(1) = 0.98;
        cads(1) = 1e-4; psi(1) = -1.5;
        in.iterations = 7;
        in.tc = 25.0;
        in.cp = &cp; in.gamp = &gamp; in.cs = &cs; in.gamc = &gamc; in.tot_aq = &tot_aq; in.tot_sys = &tot_sys;
        in.min_eq = &min_eq; in.rate_kin = &rate; in.omega_kin = &omega; in.cmg = &cmg; in.pgas = &pgas;
        in.cads = &cads; in.psi = &psi; in.fugac = &fug;
        in.print_potentials = 1;
    }
    std::vector<std::string> lines() {
        c.r->files.flush_all();
        return test::lines_of(test::slurp_file(c.dir / "chdump.out"));
    }
};

const std::string* find(const std::vector<std::string>& v, const std::string& start) {
    for (const auto& l : v)
        if (l.rfind(start, 0) == 0) return &l;
    return nullptr;
}

TEST(Chdump, IonicStrengthAndChargeFromTheSpeciation) {
    SaltWater w;
    w.in.block = 1;
    chem_output::chdump(*w.c.r, w.in);
    const auto v = w.lines();
    EXPECT_EQ(v[0], "  KALVENTRIX V4.13omp : chdump.out");
    const std::string* ion = find(v, "  IONIC STRENGTH:  ");
    ASSERT_NE(ion, nullptr);
    // I = 1/2 sum z^2 m over the aqueous primaries and complexes
    const double I = 0.5 * (1e-7 + 0.09 + 0.085 + 1e-7);
    EXPECT_NEAR(std::stod(ion->substr(19, 11)), I, 1e-4 * I);
    // stoichiometric: 1/2 sum z^2 (total / water total) 55.51 = 1/2 (0.1 + 0.095)
    EXPECT_NEAR(std::stod(ion->substr(58, 11)), 0.5 * 0.195, 1e-4 * 0.0975);
    const std::string* q = find(v, "     Solution charge imbalance = ");
    ASSERT_NE(q, nullptr);
    const double Q = 1e-7 + 0.09 - 0.085 - 1e-7, R = 1e-7 + 0.09 + 0.085 + 1e-7;
    EXPECT_NEAR(std::stod(q->substr(33, 11)), Q, 1e-3 * Q);
    EXPECT_NEAR(std::stod(q->substr(53, 11)), 100.0 * Q / R, 1e-3 * 100.0 * Q / R);
    // the potential term keeps its sign; a gas without pressure shows log 0
    const std::string* pt = find(v, " Potential term (-F*psi/RT) for surface 1 (ferrihydrite): ");
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt->substr(pt->size() - 11), "-1.5000E+00");
    const std::string* gas = find(v, "   1 co2(g)");
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->substr(62, 15), "        0.00000");
}

// The report reads its inputs only: the surface primary's total, the
// system totals of an equilibrating block at time 0 and a water's mineral
// amounts stay as the caller has them, and the state of the block is unchanged.
TEST(Chdump, LeavesTheCallersArraysAsTheyWere) {
    SaltWater w;
    kx::Run& r = *w.c.r;
    r.chs.iadpoint.block_flag(1) = 1;
    const double before = r.chs.chemgrid.t.row(1)[0];
    w.in.block = 1;
    chem_output::chdump(r, w.in);
    w.in.block = 0;
    w.in.water_running = 1;
    w.in.water_number = 1;
    w.in.initial_waters = 1;
    chem_output::chdump(r, w.in);
    EXPECT_EQ(w.tot_aq(5), 2e-4);
    EXPECT_EQ(w.min_eq(1), 0.5);
    for (i64 j = 1; j <= 5; ++j) EXPECT_EQ(w.tot_sys(j), w.tot_aq(j));
    EXPECT_EQ(r.chs.chemgrid.t.row(1)[0], before);
    const auto v = w.lines();
    // in the report: the surface primary's total among the sorbed moles; a water lists no minerals' amounts
    const std::string* sp = find(v, "   5 s_oh");
    ASSERT_NE(sp, nullptr);
    EXPECT_NE(find(v, "  INITIAL WATER NUMBER:    1"), nullptr);
    EXPECT_NE(find(v, "   5 s_oh                 (Not part of initial speciation calculations)"), nullptr);
}

TEST(Chdump, ThousandBlockReportsThenOnlyARunLogLineButWatersStill) {
    SaltWater w;
    kx::Run& r = *w.c.r;
    w.in.block = 2;
    for (int k = 0; k < 1001; ++k) chem_output::chdump(r, w.in);
    w.in.block = 0;
    chem_output::chdump(r, w.in);
    const auto v = w.lines();
    i64 blocks = 0, waters = 0;
    for (const auto& l : v) {
        if (l == "  ELEMENT:         BL  1") ++blocks;
        if (l == "  TIME t = 0") ++waters;
    }
    EXPECT_EQ(blocks, 1000);
    EXPECT_EQ(waters, 1);
    const auto log = test::lines_of(test::slurp_file(w.c.dir / "runlog.out"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], " Calls to chdump reached limit of 1000 at node: BL  1 - printout is skipped");
}

// A block of porosity 1 lists no mineral rows; a solution of neutral species
// only has a charge imbalance of 0 percent.
TEST(Chdump, PorosityOneAndNeutralSolution) {
    SaltWater w;
    kx::Run& r = *w.c.r;
    r.drv.e4(1) = 1.0;
    for (i64 j = 1; j <= 7; ++j) r.chin.chemcons.z(j) = r.chin.chemcons2(j, 2) = 0.0;
    w.in.block = 1;
    chem_output::chdump(r, w.in);
    const auto v = w.lines();
    EXPECT_EQ(find(v, "   1 halite"), nullptr);
    EXPECT_NE(find(v, "     eq.minerals"), nullptr);
    const std::string* q = find(v, "     Solution charge imbalance = ");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->substr(52), "(  0.000E+00%)");
}

}  // namespace
}  // namespace kx
