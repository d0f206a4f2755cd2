// Blocks solved on several threads at once: every non-convergence warning
// keeps its lines together, and the results do not depend on the threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_system.hpp"
#include "common/fixed_format.hpp"
#include "common/parallel.hpp"

using namespace kx;
using namespace kx::geochem;
using namespace kx::geochem::test;

TEST(NewtoneqThreads, WarningsOfParallelBlocksDoNotInterleave) {
    const i64 nblocks = 64;
    ChemSystem s;
    s.primary("h2o", 0.0, 0.0);
    s.primary("na+", 1.0, 4.0);
    s.primary("cl-", -1.0, 3.0);
    s.finish();
    chem_setup::size_chem_state(s.r, nblocks);
    s.r.chin.iconvergence(3) = 1;   // one iteration: every block fails
    s.r.drv.e1.resize(nblocks);
    for (i64 n = 1; n <= nblocks; ++n) s.r.drv.e1(n) = "B" + fmt::I(n, 4).replace(0, 1, "");
    std::vector<Workspace> ws(static_cast<std::size_t>(omp_get_max_threads()), s.w);
    std::vector<double> na(static_cast<std::size_t>(nblocks));
    parallel_for(1, nblocks, 2, Schedule::guided1, [&](i64 n) {
        Workspace& w = ws[static_cast<std::size_t>(omp_get_thread_num())];
        w.cp(1) = 1.0; w.cp(2) = 1e-6; w.cp(3) = 1e-6;
        w.tt(2) = w.tt(3) = 1e-3 * static_cast<double>(n);
        i64 iter = 0, status = 0;
        newtoneq(s.r, iter, n, status, 25.0, 298.15, 1.0, w);
        EXPECT_EQ(status, 1);
        na[static_cast<std::size_t>(n - 1)] = w.cp(2);
    });
    const auto log = s.runlog();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(3 * nblocks));
    std::vector<bool> seen(static_cast<std::size_t>(nblocks), false);
    for (std::size_t k = 0; k < log.size(); k += 3) {
        EXPECT_EQ(log[k], "");
        ASSERT_EQ(log[k + 1].rfind("Warning: chemistry did not converge at node B", 0), 0u) << log[k + 1];
        EXPECT_EQ(log[k + 2].rfind("  Species: ", 0), 0u) << log[k + 2];
        const i64 n = std::stol(log[k + 1].substr(45, 4));
        seen[static_cast<std::size_t>(n - 1)] = true;
    }
    for (bool b : seen) EXPECT_TRUE(b);
    // the update each block takes alone: the Newton step, at most a relative
    // change of 1000 in a system of primaries only
    for (i64 n = 1; n <= nblocks; ++n) {
        const double rel = std::min((1e-3 * static_cast<double>(n) - 1e-6) / 1e-6, 1000.0);
        EXPECT_NEAR(na[static_cast<std::size_t>(n - 1)], 1e-6 * (1.0 + rel), 1e-15) << n;
    }
}
