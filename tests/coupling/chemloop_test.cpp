// The per-block chemistry loop: conservation of calcium and carbon between
// the dissolved calcite and the pore water, thread-count independence, the
// failure count and abort, stops raised inside the parallel region, and the
// state of a block whose solve fails.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "calcite_system.hpp"
#include "chem_input/db_common.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "common/record_file.hpp"

using namespace kx;
using namespace kx::coupling;

namespace {
using calcite::block_state;
std::vector<std::string> runlog_lines(Run& r) {
    return r.files.has("runlog.out") ? r.files.get("runlog.out").lines() : std::vector<std::string>{};
}
}  // namespace

TEST(ChemistryLoop, CalciteDissolvedEqualsCalciumAndCarbonGainedInEveryBlock) {
    calcite::System s(64);
    // the balance of a block holds to the solver's tolerances: tight ones here
    s.r.chin.convergence(3) = 1e-11;
    s.r.chin.convergence(5) = 1e-13;
    // CO2 as a flow component: the carbon the reactions release, kg per m3 of element
    s.r.cpl.co2m_flumu = 1;
    s.r.cpl.ico2[1] = 1;
    s.r.cpl.reactco2.resize(64, 0.0);
    ChemWorkspaces ws;
    std::vector<double> ca0(65), c0(65);
    for (i64 n = 1; n <= 64; ++n) {
        ca0[n] = s.r.chs.chemgrid.ut(n, calcite::CA);
        c0[n] = s.r.chs.chemgrid.ut(n, calcite::HCO3);
    }
    const auto tot = chemistry_loop(s.r, 64, ws, calcite::System::conditions);
    EXPECT_EQ(tot.solved, 64.0);
    EXPECT_EQ(tot.failures, 0);
    for (i64 n = 1; n <= 64; ++n) {
        const auto& g = s.r.chs.chemgrid;
        const double dissolved = calcite::kCalcite0 - s.r.chs.vmineral.amount(n, 1);   // mol/L medium
        ASSERT_GT(dissolved, 0.0) << n;   // undersaturated CO2-charged water dissolves calcite
        const double ca_gain = (g.ut(n, calcite::CA) - ca0[n]) * calcite::kPhi;
        const double c_gain = (g.ut(n, calcite::HCO3) - c0[n]) * calcite::kPhi;
        EXPECT_NEAR(ca_gain, dissolved, 1e-8 * dissolved) << n;
        EXPECT_NEAR(c_gain, dissolved, 1e-8 * dissolved) << n;
        // one CO2 of 44 g/mol per calcite dissolved: mol/L medium x 44 g/mol = kg/m3
        EXPECT_NEAR(s.r.cpl.reactco2(n), 44.0 * dissolved, 1e-8 * 44.0 * dissolved) << n;
        // the stored totals are those of the stored species
        double ca = g.conc(n, calcite::CA) + g.conc(n, calcite::PRI_END + calcite::CAHCO3);
        EXPECT_NEAR(g.ttot(n, calcite::CA), ca, 1e-14 * ca);
        EXPECT_GT(g.ph(n), 3.0);
        EXPECT_LT(g.ph(n), 8.0);
    }
}

TEST(ChemistryLoop, OneAndEightThreadsGiveIdenticalBlocks) {
    std::vector<double> out[2];
    const int threads[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        const int keep = omp_get_max_threads();
        omp_set_num_threads(threads[k]);
        calcite::System s(400);
        ChemWorkspaces ws;
        chemistry_loop(s.r, 400, ws, calcite::System::conditions);
        omp_set_num_threads(keep);
        out[k] = block_state(s.r);
    }
    ASSERT_EQ(out[0].size(), out[1].size());
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * sizeof(double)), 0);
}

TEST(ChemistryLoop, FiftyFailuresPassFiftyOneAbortWithTheTexts) {
    for (i64 nfail : {50, 51}) {
        calcite::System s(300);
        ChemWorkspaces ws;
        // blocks spread over the range fail, whichever threads take them
        auto solver = [nfail](kx::Run&, i64 n, const BlockConditions&, geochem::Workspace&) {
            BlockOutcome o;
            o.solved = true;
            o.iter = 3;
            o.status = (n % 4 == 0 && n / 4 <= nfail) ? 1 : 0;
            return o;
        };
        const int keep = omp_get_max_threads();
        omp_set_num_threads(8);
        if (nfail == 50) {
            ChemLoopTotals t;
            EXPECT_NO_THROW(t = chemistry_loop(s.r, 300, ws, calcite::System::conditions, solver));
            EXPECT_EQ(t.failures, 50);
            EXPECT_EQ(t.iterations, 900);
            EXPECT_TRUE(runlog_lines(s.r).empty());
        } else {
            s.r.chin.kk1(6) = 86400.0;
            try {
                chemistry_loop(s.r, 300, ws, calcite::System::conditions, solver);
                ADD_FAILURE() << "no stop after 51 failures";
            } catch (const RunStop& e) {
                EXPECT_EQ(std::string(e.what()), "");
                EXPECT_FALSE(e.to_listing);
            }
            const std::vector<std::string> want = {"  Time (seconds) =  8.6400E+04", "",
                                                   "  More than 50 chemistry convergence failures in one time step",
                                                   "  Abort"};
            EXPECT_EQ(runlog_lines(s.r), want);
        }
        omp_set_num_threads(keep);
    }
}

// The pass reports its worst failure: the largest error, on equal errors the
// lowest block, a non-number above all; the same on one and on eight threads.
TEST(ChemistryLoop, WorstFailureIsTheLargestErrorThenTheLowestBlockOnAnyThreads) {
    for (const bool with_nan : {false, true}) {
        WorstFailure got[2];
        i64 count[2] = {0, 0};
        const int threads[2] = {1, 8};
        for (int k = 0; k < 2; ++k) {
            calcite::System s(100);
            ChemWorkspaces ws;
            auto solver = [with_nan](kx::Run&, i64 n, const BlockConditions&, geochem::Workspace&) {
                BlockOutcome o;
                o.solved = true;
                o.iter = 3;
                if (n % 7 != 0) return o;
                o.status = 1;
                o.fail_type = "relative";
                o.fail_name = n == 35 || n == 70 ? "ca+2" : "hco3-";
                // blocks 35 and 70 share the largest error
                o.fail_err = n == 35 || n == 70 ? -9.0 : 0.1 * double(n % 5);
                if (with_nan && n == 91) o.fail_err = std::nan("");
                return o;
            };
            const int keep = omp_get_max_threads();
            omp_set_num_threads(threads[k]);
            fork_always() = true;
            const auto t = chemistry_loop(s.r, 100, ws, calcite::System::conditions, solver);
            fork_always() = false;
            omp_set_num_threads(keep);
            got[k] = t.worst;
            count[k] = t.failures;
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(count[k], 14);
            EXPECT_EQ(got[k].block, with_nan ? 91 : 35);
            EXPECT_EQ(got[k].type, "relative");
            if (!with_nan) {
                EXPECT_EQ(got[k].name, "ca+2");
                EXPECT_EQ(got[k].error, -9.0);
            }
        }
    }
}

TEST(ChemistryLoop, StopInsideABlockLeavesTheParallelRegion) {
    calcite::System s(100);
    ChemWorkspaces ws;
    const int keep = omp_get_max_threads();
    omp_set_num_threads(8);
    auto solver = [](kx::Run& r, i64 n, const BlockConditions& c, geochem::Workspace& w) {
        if (n == 37) stop("block 37 has no data");
        return solve_block(r, n, c, w);
    };
    EXPECT_THROW(chemistry_loop(s.r, 100, ws, calcite::System::conditions, solver), RunStop);
    omp_set_num_threads(keep);
}

TEST(ChemistryLoop, UnconvergedBlockKeepsItsStateAndIsCounted) {
    calcite::System s(3);
    s.r.chin.iconvergence(3) = 1;   // one Newton iteration cannot converge from the start values
    const auto before = block_state(s.r);
    ChemWorkspaces ws;
    const auto t = chemistry_loop(s.r, 3, ws, calcite::System::conditions);
    EXPECT_EQ(t.failures, 3);
    EXPECT_EQ(t.solved, 3.0);
    EXPECT_EQ(block_state(s.r), before);
    EXPECT_EQ(s.r.chs.min_si(1, 1), -2.0);
}

TEST(ChemistryLoop, SkipsDryDegenerateAndSaltyBlocks) {
    calcite::System s(4);
    s.r.drv.e1.resize(4);
    for (i64 n = 1; n <= 4; ++n) s.r.drv.e1(n) = "A1  " + std::to_string(n);
    s.r.chs.chemgrid.ut(3, calcite::NA) = s.r.chs.chemgrid.ut(3, calcite::CL) = 7.0;   // I = 7 > 6
    s.r.chin.kk1(6) = 86400.0 * 365.25;   // the step ends after a year
    const auto before = block_state(s.r);
    ChemWorkspaces ws;
    auto cond = [](i64 n, BlockConditions& c) {
        calcite::System::conditions(n, c);
        if (n == 1) c.skip = true;
    };
    const auto t = chemistry_loop(s.r, 4, ws, cond);
    EXPECT_EQ(t.solved, 2.0);
    const auto lines = runlog_lines(s.r);
    ASSERT_EQ(lines.size(), 1u);
    const auto& g = s.r.chs.chemgrid;
    const double ion = 0.5 * (g.ut(3, calcite::H) + 4 * g.ut(3, calcite::CA) + g.ut(3, calcite::HCO3) + 14.0);
    // the notice says when, and that the block keeps its state
    char want[128];
    std::snprintf(want, sizeof want, "A1  3  IS= %10.3E    > stimax  t=%12.5E s  not solved", ion, 3.15576e7);
    EXPECT_EQ(lines[0], want);
    const auto after = block_state(s.r);
    const auto w = static_cast<std::size_t>(s.r.chs.chemgrid.t.width());
    for (std::size_t j = 0; j < w; ++j) {
        EXPECT_EQ(after[j], before[j]);            // block 1 skipped
        EXPECT_EQ(after[2 * w + j], before[2 * w + j]);   // block 3 above the ionic-strength limit
    }
}

// A pass forks only when its blocks give every thread a few milliseconds of
// work: 100 calcite blocks of 33 us stay on the calling thread (forking them
// on 15 threads of a busy host ran ten times longer than one thread), the
// same 100 blocks of a heavy system spread, 100,000 take every thread.
TEST(ChemistryLoop, TeamSizeFollowsTheWorkOfThePass) {
    struct Case {
        i64 blocks;
        double seconds;
        int most, want;
    } cases[] = {
        {100, 33e-6, 15, 1},
        {100, 1e-3, 15, 15},
        {100, 1e-3, 8, 8},
        {100'000, 33e-6, 15, 15},
        {1000, 33e-6, 15, 15},
        {300, 33e-6, 15, 4},
        {1, 1.0, 15, 1},
        {20, 0.0, 15, 1},        // not yet timed: a first guess of tens of microseconds per block
        {0, 33e-6, 15, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chemistry_team(c.blocks, c.seconds, c.most), c.want) << c.blocks << " " << c.seconds;
}
