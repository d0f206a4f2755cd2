// sat and cowat are called from the parallel chemistry loops: many threads at
// once must count every call, write the version record once and raise the
// failure flag without a data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <omp.h>

#include "common/parallel.hpp"
#include "common/record_file.hpp"
#include "common/run.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;

TEST(WaterThreads, ConcurrentCallsCountOnceAndFlagSafely) {
    kx::Run r;
    const std::string path = testing::TempDir() + "kx_fluid_vers";
    kx::RecordFile vers(path);
    vers.open_new();
    r.vers.attach(&vers);
    constexpr kx::i64 n = 4000;
    std::atomic<int> wrong{0};
    omp_set_num_threads(8);
    kx::parallel_for(1, n, 2, kx::Schedule::guided1, [&](kx::i64 i) {
        const double T = (i % 100 == 0) ? 0.5 : 10.0 + (i % 200);  // every 100th call out of range
        double ps = 0, rho = 0, u = 0;
        sat(r, T, ps);
        cowat(r, T < 1.0 ? 20.0 : T, 1e7, rho, u);
        double ref = 0;
        if (T >= 1.0 && (!kx::fluid::sat(T, ref) || ref != ps)) ++wrong;
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(r.vers.count("SAT"), n);
    EXPECT_EQ(r.vers.count("COWAT"), n);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_EQ(r.out().lines().size(), static_cast<std::size_t>(n / 100));
    int sat_records = 0;
    for (const auto& line : vers.lines())
        if (line.rfind("      SAT ", 0) == 0) ++sat_records;
    EXPECT_EQ(sat_records, 1);
    std::remove(path.c_str());
}
