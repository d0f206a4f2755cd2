// The jump in time to a chemical quasi-steady state: which block and mineral
// set it, how far it goes and what it does to the mineral amounts, worked by
// hand on four blocks of three minerals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "chem_setup/storage.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"
#include "coupling/state.hpp"
#include "coupling/step_control.hpp"

namespace kx::test {
namespace {

constexpr i64 NB = 4, NM = 3;

// Block 1 and 2 take part; block 3 is dry and block 4 has no volume, so
// their fast-dissolving mineral (which would set a jump of 1e4 s) does not.
// Rates are the accumulated steady-state dissolution of each mineral.
struct Blocks {
    Run r;
    const std::string vers_path =
        (std::filesystem::temp_directory_path() / ("kx_steady_jump_VERS_" + std::to_string(::getpid()))).string();
    RecordFile vers{vers_path};
    Blocks() {
        r.drv.nn.nel = NB;
        r.chin.ichemcons.nmin() = NM;
        r.chin.ichemcons.nmequ() = 2;
        r.chin.kincons1 = 1;
        chem_setup::size_chem_state(r, NB);
        coupling::size_coupling(r, 1, 0);
        r.cpl.disrate.resize(NB, NM, 0.0);
        r.drv.e3.resize(NB, 10.0);
        r.drv.e3(4) = 1e-16;
        r.chin.constraints(1) = 1e-4;
        for (i64 n = 1; n <= NB; ++n) r.cpl.solute8(n) = 0.5;
        r.cpl.solute8(3) = 1e-5;
        const double amount[NB][NM] = {{2.0, 1.0, 0.0}, {0.5, 3.0, 0.2}, {0.01, 1.0, 1.0}, {0.01, 1.0, 1.0}};
        const double rate[NB][NM] = {{1e-8, -5e-9, 2e-9}, {1e-9, 1.5e-8, 1e-21}, {1e-6, 0.0, 0.0}, {1e-6, 0.0, 0.0}};
        for (i64 n = 1; n <= NB; ++n)
            for (i64 m = 1; m <= NM; ++m) {
                r.chs.vmineral.amount(n, m) = amount[n - 1][m - 1];
                r.cpl.disrate(n, m) = rate[n - 1][m - 1];
            }
        vers.open_new();
        r.vers.attach(&vers);
    }
    ~Blocks() {
        vers.close();
        std::filesystem::remove(vers_path);
    }
    double a(i64 n, i64 m) const { return r.chs.vmineral.amount(n, m); }
};

TEST(SteadyJump, ShortestDissolutionTimeSetsTheJumpAndEveryMineralMovesByItsRate) {
    // Times to dissolve: block 1 mineral 1 2.0/1e-8 = 2e8 s, block 2 mineral 1
    // 5e8 s, mineral 2 3.0/1.5e-8 = 2e8 s (a tie: the first block wins);
    // block 1 mineral 2 precipitates, mineral 3 is absent, block 2 mineral 3
    // dissolves at no more than 1e-20.
    Blocks b;
    b.r.drv.dfm.timax = 1e9;
    double t = 1e8;
    coupling::steadyc(b.r, NB, 2, 1, t);
    EXPECT_EQ(b.r.cpl.bmno[1], 1);
    EXPECT_EQ(b.r.cpl.bmno[2], 1);
    EXPECT_DOUBLE_EQ(b.r.cpl.timestea, 2e8);
    EXPECT_DOUBLE_EQ(t, 3e8);
    EXPECT_NEAR(b.a(1, 1), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(b.a(1, 2), 1.0 + 5e-9 * 2e8);   // precipitation grows it
    EXPECT_EQ(b.a(1, 3), 0.0);                       // an absent mineral stays absent
    EXPECT_DOUBLE_EQ(b.a(2, 1), 0.5 - 1e-9 * 2e8);
    EXPECT_NEAR(b.a(2, 2), 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(b.a(2, 3), 0.2 - 1e-21 * 2e8);
    for (i64 n : {3, 4}) {   // dry and volumeless blocks keep their minerals
        EXPECT_EQ(b.a(n, 1), 0.01);
        EXPECT_EQ(b.a(n, 2), 1.0);
    }
    // the version record, once
    coupling::steadyc(b.r, NB, 2, 1, t);
    ASSERT_EQ(b.vers.lines().size(), 1u);
    EXPECT_EQ(b.vers.lines()[0],
              "      STEADYC  2.0      20 December  2011      Update minerals when chemical quasi-steady state is reached");
}

TEST(SteadyJump, TheJumpNeverPassesTheEndTimeNorRunsBackwards) {
    struct Case {
        const char* what;
        double timax, t, jump;
        bool dissolving;
    };
    const Case cases[] = {
        {"end time within reach", 1e9, 9.5e8, 5e7, true},
        {"no end time", 0.0, 1e8, 2e8, true},
        {"no end time and nothing dissolving", 0.0, 1e8, 0.0, false},
        {"end time passed", 1e9, 1.5e9, 0.0, true},
        {"nothing dissolving: to the end time", 1e9, 4e8, 6e8, false},
    };
    for (const Case& c : cases) {
        Blocks b;
        if (!c.dissolving)
            for (i64 n = 1; n <= NB; ++n)
                for (i64 m = 1; m <= NM; ++m) b.r.cpl.disrate(n, m) = std::min(b.r.cpl.disrate(n, m), 0.0);
        b.r.drv.dfm.timax = c.timax;
        double t = c.t;
        coupling::steadyc(b.r, NB, 2, 1, t);
        EXPECT_DOUBLE_EQ(b.r.cpl.timestea, c.jump) << c.what;
        EXPECT_DOUBLE_EQ(t, c.t + c.jump) << c.what;
        EXPECT_DOUBLE_EQ(b.a(1, 2), 1.0 + 5e-9 * c.jump) << c.what;
        if (c.dissolving) {
            EXPECT_DOUBLE_EQ(b.a(1, 1), 2.0 - 1e-8 * c.jump) << c.what;
        }
    }
}

}  // namespace
}  // namespace kx::test
