// What the chemistry loop reports besides the blocks' new state: the
// speciation reports of the dump options, of blocks that used all their
// iterations and of the block that ends the run; the debug trace of the
// start values; the electrical conductivity of the pore water. Reports come
// out in block order whatever the thread count, and writing them changes
// no block.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calcite_system.hpp"
#include "common/messages.hpp"
#include "common/record_file.hpp"

using namespace kx;
using namespace kx::coupling;

namespace {

std::vector<std::string> lines(Run& r, const std::string& file) {
    return r.files.has(file) ? r.files.get(file).lines() : std::vector<std::string>{};
}
// the block names of the report headings, in file order
std::vector<std::string> reported(Run& r) {
    std::vector<std::string> v;
    for (const auto& l : lines(r, "chdump.out"))
        if (l.rfind("  ELEMENT:         ", 0) == 0) v.push_back(l.substr(19));
    return v;
}
std::string name(i64 n) { return "C" + std::string(4 - std::to_string(n).size(), ' ') + std::to_string(n); }
using calcite::block_state;
struct Threads {
    int keep = omp_get_max_threads();
    explicit Threads(int n) { omp_set_num_threads(n); }
    ~Threads() { omp_set_num_threads(keep); }
};

}  // namespace

TEST(ChemistryLoopReports, OptionsChooseTheBlocksReported) {
    struct Case {
        const char* what;
        i64 option, kcyc, itlimit;
        std::vector<i64> blocks;
    } cases[] = {
        {"every block", 1, 3, 100, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"chosen blocks at an output step", 2, 4, 100, {3, 7}},
        {"chosen blocks between output steps", 2, 5, 100, {}},
        {"no option", 0, 4, 100, {}},
        // one iteration cannot converge: every block reaches the limit and is
        // reported, besides its report of option 2
        {"at the iteration limit", 2, 4, 1, {1, 2, 3, 3, 4, 5, 6, 7, 7, 8, 9, 10}},
    };
    for (const auto& cs : cases) {
        calcite::System s(10);
        auto& ci = s.r.chin;
        ci.icontrol(1) = cs.option;
        ci.iconvergence(3) = cs.itlimit;
        ci.wricon(1) = 2;   // output every second step
        ci.wricon(2) = 2;
        ci.wricon(9) = 7;   // the time-series blocks, in any order
        ci.wricon(10) = 3;
        s.r.drv.cyc.kcyc = cs.kcyc;
        Threads th(4);
        ChemWorkspaces ws;
        chemistry_loop(s.r, 10, ws, calcite::System::conditions);
        std::vector<std::string> want;
        for (i64 n : cs.blocks) want.push_back(name(n));
        EXPECT_EQ(reported(s.r), want) << cs.what;
    }
}

TEST(ChemistryLoopReports, EachReportShowsItsOwnBlockAndLeavesEveryBlockAsItWas) {
    std::vector<double> state[2];
    for (int k = 0; k < 2; ++k) {
        calcite::System s(64);
        s.r.chin.icontrol(1) = k;
        Threads th(8);
        ChemWorkspaces ws;
        chemistry_loop(s.r, 64, ws, calcite::System::conditions);
        state[k] = block_state(s.r);
        if (k == 0) continue;
        // the ionic strength of each report is that of the block's own stored
        // solution: 0.5 sum z^2 m over the primaries and complexes
        const auto l = lines(s.r, "chdump.out");
        i64 n = 0;
        const double z2[] = {0, 1, 4, 1, 1, 1, 1, 0, 4, 0, 1};
        for (const auto& line : l) {
            if (line.rfind("  ELEMENT:", 0) == 0) ++n;
            if (line.rfind("  IONIC STRENGTH:  ", 0) != 0) continue;
            double ion = 0.0;
            for (i64 j = 2; j <= 11; ++j) ion += z2[j - 1] * s.r.chs.chemgrid.conc(n, j);
            char want[16];
            std::snprintf(want, sizeof want, "%11.4E", 0.5 * ion);
            EXPECT_EQ(line.substr(19, 11), want) << n;
        }
        EXPECT_EQ(n, 64);
        // and its iteration count that of the block
        i64 m = 0;
        for (const auto& line : l)
            if (line.rfind("  CHEM.ITERATIONS: ", 0) == 0) {
                ++m;
                EXPECT_GT(std::stoi(line.substr(19)), 1);
            }
        EXPECT_EQ(m, 64);
    }
    EXPECT_EQ(state[0], state[1]);
}

// Past the run's 1,000 reports a block gets the run log's one-line notice:
// over one pass on 8 threads the reports are still those of the lowest
// blocks, and the files are those of one thread.
TEST(ChemistryLoopReports, OneAndEightThreadsWriteTheSameReportsAndNotices) {
    std::vector<std::string> out[2], log[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        calcite::System s(300);
        s.r.chin.icontrol(1) = 1;
        s.r.cho.chdump_calls = 900;   // room for 100 more reports
        Threads th(threads[k]);
        ChemWorkspaces ws;
        chemistry_loop(s.r, 300, ws, calcite::System::conditions);
        out[k] = lines(s.r, "chdump.out");
        log[k] = lines(s.r, "runlog.out");
        const auto blocks = reported(s.r);
        ASSERT_EQ(blocks.size(), 100u);
        EXPECT_EQ(blocks.front(), name(1));
        EXPECT_EQ(blocks.back(), name(100));
        ASSERT_EQ(log[k].size(), 200u);
        EXPECT_EQ(log[k].front(), " Calls to chdump reached limit of 1000 at node: " + name(101) + " - printout is skipped");
        EXPECT_EQ(log[k].back(), " Calls to chdump reached limit of 1000 at node: " + name(300) + " - printout is skipped");
    }
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(log[0], log[1]);
}

TEST(ChemistryLoopReports, TheFailureThatEndsTheRunIsReportedBeforeTheAbortTexts) {
    calcite::System s(300);
    auto solver = [](kx::Run& r, i64 n, const BlockConditions& c, geochem::Workspace& w) {
        BlockOutcome o = solve_block(r, n, c, w);
        if (n % 4 == 0) o.status = 1;
        return o;
    };
    Threads th(8);
    ChemWorkspaces ws;
    EXPECT_THROW(chemistry_loop(s.r, 300, ws, calcite::System::conditions, solver), RunStop);
    const auto blocks = reported(s.r);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(std::stoi(blocks[0].substr(1)) % 4, 0);
    const auto l = lines(s.r, "runlog.out");
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "  Abort");
}

// The trace shows the start values of a block that starts from its
// transported totals: max(UT, 1e-7 / max(|z|, 1)) / rho for each aqueous
// primary, water its kilograms per litre, complexes 1e-10 / max(|z|, 1).
TEST(ChemistryLoopReports, DebugTraceShowsTheStartValuesOfEveryBlock) {
    calcite::System s(2);
    s.r.drv.mop_react.mopr[3] = 1;
    s.r.chs.chemgrid.ut(2, calcite::CA) = 1e-9;   // below the floor of a divalent ion
    ChemWorkspaces ws;
    Threads th(1);
    chemistry_loop(s.r, 2, ws, calcite::System::conditions);
    // the loop's trace of each block (the solver traces its iterations of block 1 besides)
    std::vector<std::string> l;
    const auto all = lines(s.r, "runlog.out");
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == " grid block")
            for (std::size_t j = i; j < i + 10 && j < all.size(); ++j) l.push_back(all[j]);
    auto es = [](const std::vector<double>& v, std::size_t from, std::size_t to) {
        std::string t;
        char b[16];
        for (std::size_t i = from; i < to; ++i) {
            std::snprintf(b, sizeof b, "%12.4E", v[i]);
            t += b;
        }
        return t;
    };
    std::vector<std::string> want;
    for (i64 n = 1; n <= 2; ++n) {
        // the totals before the solve: the solve replaces them
        const double ca = n == 2 ? 1e-9 : 1e-4 * (1.0 + 0.9 * std::sin(0.37));
        const double na = 0.1 + 0.05 * std::cos(0.11 * double(n));
        const std::vector<double> ut = {55.50929781, 0.02 - 2 * (n == 2 ? 1e-4 * (1.0 + 0.9 * std::sin(0.74)) : ca), ca,
                                        0.02, na, na};
        std::vector<double> cp = {1.0, std::max(ut[1], 1e-7), std::max(ut[2], 0.5e-7), std::max(ut[3], 1e-7),
                                  std::max(ut[4], 1e-7), std::max(ut[5], 1e-7)};
        const std::vector<double> cs = {1e-10, 1e-10, 0.5e-10, 1e-10, 1e-10};
        want.push_back(" grid block");
        char b[8];
        std::snprintf(b, sizeof b, "%5lld", static_cast<long long>(n));
        want.push_back(b);
        want.push_back("         --- cp ----  ");
        want.push_back(es(cp, 0, 5));
        want.push_back(es(cp, 5, 6));
        want.push_back("         --- U2 ----  ");
        want.push_back(es(ut, 0, 5));
        want.push_back(es(ut, 5, 6));
        want.push_back("         --- cs ----  ");
        want.push_back(es(cs, 0, 5));
    }
    EXPECT_EQ(l, want);
}

// With one ion of Kohlrausch's law, Lambda = Lambda0 - K sqrt(I) (the
// temperature terms 0), the conductivity is (Lambda0 - K sqrt(I)) m_Na.
TEST(ChemistryLoopReports, ConductivityFollowsTheBlocksNewSolution) {
    calcite::System s(3);
    s.r.drv.mop_react.mopr[19] = 1;
    s.r.cpl.electcond.resize(3, 0.0);
    auto& ion = s.r.chs.ionmolcon;
    ion.nion = 1;
    ion.species(1) = calcite::NA;
    ion.coef(1, 3) = 50.1;
    ion.coef(1, 6) = 80.0;
    ChemWorkspaces ws;
    chemistry_loop(s.r, 3, ws, calcite::System::conditions);
    for (i64 n = 1; n <= 3; ++n) {
        const double I = s.r.chs.ion_str2(n);
        ASSERT_GT(I, 0.05);
        const double want = (50.1 - 80.0 * std::sqrt(I)) * s.r.chs.chemgrid.conc(n, calcite::NA);
        EXPECT_NEAR(s.r.cpl.electcond(n), want, 1e-12 * std::fabs(want)) << n;
    }
}
