// Generation time of the largest rectilinear mesh (50 x 50 x 40 = 100,000
// elements), and of a two-continuum MINC partitioning of a 99 x 35 x 28 mesh
// (97,020 elements: the largest shape whose names differ in their last four
// characters, as secondary names require).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/run.hpp"
#include "driver/meshm.hpp"

namespace {

std::vector<std::string> input(bool with_minc) {
    std::vector<std::string> in = {"XYZ", "       0.0", "NX      50       10.", "NY      50       10.",
                                   "NZ      40        5.", ""};
    if (with_minc) {
        in = {"XYZ", "       0.0", "NX      99       10.", "NY      35       10.", "NZ      28        5.", ""};
        in.push_back("MINC");
        in.push_back("PART ONE-D");
        in.push_back("  2  1OUT        1.0");
        in.push_back("      0.01");
    }
    in.push_back("");
    return in;
}

void generate(benchmark::State& state, bool with_minc) {
    const auto dir = std::filesystem::temp_directory_path() / "kx_meshm_bench";
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        kx::Run r(dir.string());
        r.out().open_new();
        r.files.get("MESH").open_new();
        kx::RecordFile& f = r.files.get("flow.inp");
        f.open_new();
        for (const auto& l : input(with_minc)) f.write(l);
        f.rewind();
        kx::driver::meshm(r);
        r.files.flush_all();
        benchmark::DoNotOptimize(r.drv.nn.nel);
    }
    std::filesystem::remove_all(dir);
}

void BM_Xyz100k(benchmark::State& state) { generate(state, false); }
void BM_Xyz97kMinc2(benchmark::State& state) { generate(state, true); }

}  // namespace

BENCHMARK(BM_Xyz100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xyz97kMinc2)->Unit(benchmark::kMillisecond);
