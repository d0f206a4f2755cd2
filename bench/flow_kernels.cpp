// The three parts of a Newton iteration of a 3-D two-phase CO2 injection, timed
// one by one on the state a real run leaves after its first step: property
// evaluation (eos), assembly of residuals and Jacobian (multi) and the linear
// solve (lineq). Argument: the number of elements (10,000 or 100,000).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "common/run.hpp"
#include "driver/driver.hpp"
#include "flow/multi.hpp"
#include "fluid/eos.hpp"
#include "solvers/sinsub.hpp"

namespace {

namespace fs = std::filesystem;

// One prepared run per size, kept for all benchmarks of that size.
kx::Run& prepared(long nel) {
    static std::map<long, std::unique_ptr<kx::Run>> runs;
    static std::map<long, std::unique_ptr<std::ostringstream>> screens;
    auto& slot = runs[nel];
    if (slot) return *slot;
    const std::string dims = nel >= 100000 ? "50 50 40" : "25 20 20";
    const fs::path dir = fs::temp_directory_path() / ("kx_kernels_" + std::to_string(nel));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string src = KX_BENCH_SOURCE_DIR;
    const std::string cmd = "python3 '" + src + "/bench/make_co2_box.py' " + dims + " 1 > '" + (dir / "flow.inp").string() +
                            "' && cp '" + src + "/data/CO2TAB' '" + dir.string() + "/'";
    if (std::system(cmd.c_str()) != 0) std::abort();
    slot = std::make_unique<kx::Run>(dir.string());
    screens[nel] = std::make_unique<std::ostringstream>();
    slot->screen = screens[nel].get();
    kx::driver::kalventrix_omp(*slot);
    slot->drv.svz.mop[6] = 0;   // no LINEQ records from the timed solves
    slot->drv.cyc.iter = 1;
    return *slot;
}

void BM_Properties(benchmark::State& st) {
    kx::Run& r = prepared(st.range(0));
    for (auto _ : st) kx::fluid::eos(r);
    st.counters["elements"] = static_cast<double>(r.drv.nn.nel);
}

void BM_Assembly(benchmark::State& st) {
    kx::Run& r = prepared(st.range(0));
    for (auto _ : st) kx::flow::multi(r);
    st.counters["elements"] = static_cast<double>(r.drv.nn.nel);
}

void BM_LinearSolve(benchmark::State& st) {
    kx::Run& r = prepared(st.range(0));
    const long before = r.sol.iteruc;
    long solves = 0;
    for (auto _ : st) {
        st.PauseTiming();
        kx::flow::multi(r);   // a fresh Jacobian and right-hand side
        st.ResumeTiming();
        kx::solvers::lineq(r);
        ++solves;
    }
    st.counters["lin_iter_per_solve"] = static_cast<double>(r.sol.iteruc - before) / static_cast<double>(solves);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    st.counters["peak_MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(BM_Properties)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Assembly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearSolve)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
