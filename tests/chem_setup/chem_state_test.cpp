// Sizing of the per-block chemical state and of the solver workspace.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx {
namespace {

struct Sys {
    i64 npri = 8, naqx = 20, nmequ = 3, nmkin = 2, ngas = 2, nads = 4, nsurf = 2, nsites = 2, nexc = 3;
};

void set_counts(Run& r, const Sys& s) {
    chem_input::size_db_tables(r.chin);
    r.chin.solute11(1) = s.npri;
    r.chin.solute11(2) = s.npri;
    r.chin.ichemcons.naqx() = s.naqx;
    r.chin.ichemcons.nmequ() = s.nmequ;
    r.chin.ichemcons.nmin() = s.nmequ + s.nmkin;
    r.chin.ichemcons.ngas() = s.ngas;
    r.chin.ichemcons.nads() = s.nads;
    r.chin.ichemcons.nexc() = s.nexc;
    r.chin.kincons1 = s.nmkin;
    r.chs.iadpoint.nsurf = s.nsurf;
    r.chs.multixsite1 = s.nsites;
}

TEST(ChemState, ThreeBlocksAllocateLittle) {
    kx::Run r;
    set_counts(r, Sys{});
    chem_setup::size_chem_state(r, 3);
    // The fixed bounds (400,000 blocks x 516 columns ...) would be gigabytes.
    EXPECT_LT(chem_setup::chem_state_bytes(r), 16u * 1024u);
    EXPECT_EQ(r.chs.chemgrid.t.blocks(), 3);

    geochem::Workspace w;
    geochem::size_workspace(w, r);
    EXPECT_EQ(w.cp.size(), 8);
    EXPECT_EQ(w.gamp.size(), 9);   // the solver's entry npri + 1
    EXPECT_EQ(w.cs.size(), 20);
    EXPECT_EQ(w.nvar_max, 8 + 3 + 0 + 2);
    EXPECT_EQ(w.dcex.dim3(), 8);
}

// Every value of every group of one block has a slot of its own, and the
// blocks do not overlap: a write through one accessor is read back only there.
TEST(ChemState, GroupsAndBlocksDoNotOverlap) {
    kx::Run r;
    const Sys s;
    set_counts(r, s);
    const i64 nb = 4;
    chem_setup::size_chem_state(r, nb);
    auto& c = r.chs;
    const i64 naq = s.npri + s.naqx, nmin = s.nmequ + s.nmkin;
    // Visits every slot of every block in one fixed order.
    auto walk = [&](auto&& f) {
        for (i64 n = 1; n <= nb; ++n) {
            for (i64 k = 1; k <= naq; ++k) f(c.chemgrid.conc(n, k));
            for (i64 p = 1; p <= s.npri; ++p) {
                f(c.chemgrid.utold(n, p)); f(c.chemgrid.ut(n, p)); f(c.chemgrid.rhand(n, p));
                f(c.chemgrid.rsource(n, p)); f(c.chemgrid.ttot(n, p));
            }
            f(c.chemgrid.ph(n));
            for (i64 i = 1; i <= s.ngas; ++i) f(c.chemgrid.gas(n, i));
            for (i64 j = 1; j <= s.nads; ++j) f(c.chemgrid.surfc(n, j));
            for (i64 u = 1; u <= s.nsurf; ++u) { f(c.chemgrid.sarea(n, u)); f(c.chemgrid.psi(n, u)); }
            for (i64 g = 1; g <= nmin; ++g) {
                f(c.vmineral.amount(n, g)); f(c.vmineral.step_amount(n, g)); f(c.vmineral.initial_amount(n, g));
            }
            f(c.vmineral.unreactive_fraction(n));
            for (i64 k = 1; k <= naq; ++k) f(c.prevconc.conc(n, k));
            for (i64 m = 1; m <= s.nmequ; ++m) f(c.prevconc.dmin(n, m));
            for (i64 k = 1; k <= s.naqx; ++k) f(c.dhreact.complex(n, k));
            for (i64 g = 1; g <= nmin; ++g) f(c.dhreact.mineral(n, g));
            for (i64 i = 1; i <= s.ngas; ++i) f(c.dhreact.gas(n, i));
            for (i64 m = 1; m <= s.nmkin; ++m)
                for (i64 sl = 1; sl <= 5; ++sl) f(c.kincons2.slab(n, m, sl));
            for (i64 x = 1; x <= s.nexc; ++x)
                for (i64 t = 1; t <= s.nsites; ++t) f(c.multixsite7(n, t, x));
        }
    };
    std::set<const void*> seen;
    double v = 1.0;
    walk([&](double& slot) {
        EXPECT_TRUE(seen.insert(&slot).second) << "slot reached twice";
        slot = v;
        v += 1.0;
    });
    double e = 1.0;
    walk([&](double& slot) {
        EXPECT_EQ(slot, e);
        e += 1.0;
    });
    // The restart's initial section ends with the unreactive fraction.
    EXPECT_EQ(&c.vmineral.initial_section(2, nmin + 1), &c.vmineral.unreactive_fraction(2));
}

// A full aqueous list (270) with the mineral changes of the last solve: the
// changes have their own range and never share a slot with a species.
TEST(ChemState, PrevconcMineralChangesBeyondFullAqueousList) {
    kx::Run r;
    Sys s;
    s.npri = 45; s.naqx = 225; s.nmequ = 60; s.nmkin = 0;
    set_counts(r, s);
    chem_setup::size_chem_state(r, 2);
    auto& pc = r.chs.prevconc;
    pc.conc(1, 270) = 1.0;
    pc.dmin(1, 45) = 2.0;   // column 225 + 45 = 270 in the fixed layout
    EXPECT_EQ(pc.conc(1, 270), 1.0);
    EXPECT_EQ(pc.dmin(1, 45), 2.0);
    EXPECT_EQ(pc.conc(2, 1), 0.0);
}

TEST(ChemState, CountsBeyondTheLimitsStop) {
    struct Case {
        const char* what;
        void (*set)(kx::Run&);
        i64 blocks;
    };
    const Case cases[] = {
        {"grid blocks of the chemistry", [](kx::Run&) {}, 400001},
        {"primary species", [](kx::Run& r) { r.chin.solute11(1) = 46; }, 3},
        {"aqueous complexes", [](kx::Run& r) { r.chin.ichemcons.naqx() = 226; }, 3},
        {"minerals", [](kx::Run& r) { r.chin.ichemcons.nmin() = 61; }, 3},
        {"gases", [](kx::Run& r) { r.chin.ichemcons.ngas() = 11; }, 3},
        {"exchange sites", [](kx::Run& r) { r.chs.multixsite1 = 5; }, 3},
        {"kinetic minerals", [](kx::Run& r) { r.chin.kincons1 = 6; }, 3},
    };
    for (const Case& c : cases) {
        kx::Run r;
        set_counts(r, Sys{});
        c.set(r);
        try {
            chem_setup::size_chem_state(r, c.blocks);
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const RunStop& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("exceeds the maximum"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kx
