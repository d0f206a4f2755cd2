// The per-block chemistry loop on 100,000 blocks of a calcite-CO2-NaCl
// system (six primaries, five complexes, kinetic calcite), every block solved
// from its transported totals. Run at 1, 2, 4, 8 and all threads: the time per
// block and the parallel efficiency follow from the times.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>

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
    double iters = 0.0, wall = 0.0, busy = 0.0;
    for (auto _ : st) {
        st.PauseTiming();
        s.r.chs.chemgrid.t = ut;
        s.r.chs.vmineral.t = vm;
        st.ResumeTiming();
        const double t0 = omp_get_wtime();
        const auto t = kx::coupling::chemistry_loop(s.r, nb, ws, kx::calcite::System::conditions);
        wall += omp_get_wtime() - t0;
        busy += ws.block_seconds * t.solved;
        iters += static_cast<double>(t.iterations);
        benchmark::DoNotOptimize(t);
    }
    omp_set_num_threads(keep);
    st.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(nb) * static_cast<double>(st.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    st.counters["newton_per_block"] = iters / (static_cast<double>(nb) * static_cast<double>(st.iterations()));
    // the solve time of a block on its thread: when it grows with the thread
    // count, the blocks themselves run slower (the host, memory); when it does
    // not, the time is lost between blocks
    st.counters["busy_us_per_block"] = ws.block_seconds * 1e6;
    // the share of the team's time spent inside block solves: what is missing
    // went to waiting, scheduling and the threads the host did not run
    st.counters["busy_share"] = wall > 0.0 ? busy / (wall * threads) : 0.0;
}

// A peer of the same shape with nothing shared: 100,000 "blocks" of pure
// arithmetic of about the chemistry's cost, guided over the same teams. Its
// efficiency is what the host gives threads at that moment, the ceiling of
// the chemistry loop's.
void BM_ArithmeticPeer(benchmark::State& st) {
    const auto threads = static_cast<int>(st.range(0));
    constexpr kx::i64 nb = 100000;
    double sum = 0.0;
    for (auto _ : st) {
#pragma omp parallel for schedule(guided, 1) num_threads(threads) reduction(+ : sum)
        for (kx::i64 n = 1; n <= nb; ++n) {
            // four independent chains, so that the arithmetic units are kept
            // busy as by the chemistry (one chain waits on its own latency
            // and leaves a core's units to whatever shares the core)
            double x[4];
            for (int c = 0; c < 4; ++c) x[c] = 1.0 + 1e-6 * static_cast<double>(n) + 0.1 * c;
            for (int k = 0; k < 400; ++k)
                for (int c = 0; c < 4; ++c) x[c] = std::log(x[c] * x[c] + 1.0) * 0.7 + 0.5;
            sum += x[0] + x[1] + x[2] + x[3];
        }
        benchmark::DoNotOptimize(sum);
    }
    st.counters["us_per_block"] =
        benchmark::Counter(static_cast<double>(nb) * static_cast<double>(st.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ChemLoop)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(omp_get_num_procs())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArithmeticPeer)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(omp_get_num_procs())->Unit(benchmark::kMillisecond)->UseRealTime();
