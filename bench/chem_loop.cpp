// The per-block chemistry loop on 100,000 blocks of a calcite-CO2-NaCl
// system (six primaries, five complexes, kinetic calcite), every block solved
// from its transported totals. Run at 1, 2, 4, 8 and all threads: the time per
// block and the parallel efficiency follow from the times.
#include <benchmark/benchmark.h>
#include <omp.h>

#include "../tests/coupling/calcite_system.hpp"

namespace {

void BM_ChemLoop(benchmark::State& st) {
    const auto threads = static_cast<int>(st.range(0));
    constexpr kx::i64 nb = 100000;
    kx::calcite::System s(nb);
    kx::coupling::ChemWorkspaces ws;
    const int keep = omp_get_max_threads();
    omp_set_num_threads(threads);
    const auto ut = s.r.chs.chemgrid.t;   // the start, restored before every pass
    const auto vm = s.r.chs.vmineral.t;
    double iters = 0.0;
    for (auto _ : st) {
        st.PauseTiming();
        s.r.chs.chemgrid.t = ut;
        s.r.chs.vmineral.t = vm;
        st.ResumeTiming();
        const auto t = kx::coupling::chemistry_loop(s.r, nb, ws, kx::calcite::System::conditions);
        iters += static_cast<double>(t.iterations);
        benchmark::DoNotOptimize(t);
    }
    omp_set_num_threads(keep);
    st.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(nb) * static_cast<double>(st.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["newton_per_block"] = iters / (static_cast<double>(nb) * static_cast<double>(st.iterations()));
}

}  // namespace

BENCHMARK(BM_ChemLoop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(omp_get_num_procs())->Unit(benchmark::kMillisecond)->UseRealTime();
