// Reading the control input of a 400,000-block grid: the zone section with a
// record for every block or every tenth block, and the listing of all blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "chem_input/readsolu.hpp"
#include "chem_input/zones.hpp"
#include "common/fixed_format.hpp"

namespace {

constexpr kx::i64 NB = 400000;

std::string block_name(kx::i64 n) {
    // 5-character names: 3 characters and a 2-digit number
    static const char* L = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const kx::i64 hi = (n - 1) / 100, lo = (n - 1) % 100;
    std::string s;
    s += L[hi / 676 % 26];
    s += L[hi / 26 % 26];
    s += L[hi % 26];
    s += kx::fmt::I(lo, 2);
    if (s[3] == ' ') s[3] = '0';
    return s;
}

void BM_ReadsoluZones400k(benchmark::State& st) {
    const auto dir = std::filesystem::temp_directory_path() / "kx_bench_readsolu";
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "solute.inp");
        f << "bench\nskip\n0 0 5 1 0 0 0 0 0\n1e-4 0 6 0\nthermok.dat\ni.out\na.tec\nm.tec\ng.tec\nt.tec\n"
             "1 1 1e-9 1e-5\n1 1e-4 300 1e-6 1e-10 0 0\n1 0 0 0 0 0 0 0 0 0\n1 1 1 1 0 0 1 0 0 0\n";
        for (kx::i64 n = 1; n <= NB; n += st.range(0))
            f << block_name(n) << "  1 5   2 " << (n % 20 + 1) << " 1 1 0 0 1 0 0 " << (n % 17) << "\n";
        f << "end\n";
    }
    for (auto _ : st) {
        kx::Run r(dir.string());
        std::ostringstream screen;
        r.screen = &screen;
        r.drv.mop_react.mopr[1] = 0;
        r.drv.e1.resize(NB);
        for (kx::i64 n = 1; n <= NB; ++n) r.drv.e1(n) = block_name(n);
        r.flw.transpor1 = NB;
        kx::chem_input::readsolu(r);
        benchmark::DoNotOptimize(r.chin.transport(1, 11));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadsoluZones400k)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// Column 11 alone, one pass against the direct scan on a 20,000-block grid.
void column_bench(benchmark::State& st, bool scan) {
    const kx::i64 nb = 20000;
    kx::Arr2<kx::i64> t(nb, 11, 0);
    for (kx::i64 n = 1; n <= nb; ++n) {
        t(n, 2) = n % 20 + 1;
        t(n, 10) = n % 23;
    }
    for (auto _ : st) {
        if (scan) kx::chem_input::izbout_column_scan(t, nb);
        else kx::chem_input::izbout_column(t, nb);
        benchmark::DoNotOptimize(t(1, 11));
    }
}
BENCHMARK_CAPTURE(column_bench, one_pass, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(column_bench, scan, true)->Unit(benchmark::kMillisecond);

}  // namespace
