// Layout of the per-block chemical state: the block solver gathers all values
// of one block and writes them back, block after block; the transport reads and
// writes one component over all blocks. Both access patterns on the
// block-major table the chemistry uses and on the column-major alternative
// (block index fastest), for 100,000 blocks of a mid-sized chemical system.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/array.hpp"
#include "common/parallel.hpp"
#include "common/block_table.hpp"

namespace {

using kx::i64;
constexpr i64 NB = 100000;
constexpr i64 NPRI = 15, NAQX = 60, NGAS = 2, NADS = 0;
// conc, utold, ut, rhand, rsource, pH, gases, surfaces, ttot
constexpr i64 W = (NPRI + NAQX) + 4 * NPRI + 1 + NGAS + NADS + NPRI;
constexpr i64 UT0 = NPRI + NAQX + NPRI;   // offset of the ut group

void gather_block_major(benchmark::State& st) {
    kx::BlockTable<double> t;
    t.resize(NB, W, 1.0);
    std::vector<double> ws(W);
    for (auto _ : st) {
        for (i64 n = 1; n <= NB; ++n) {
            const double* row = t.row(n);
            for (i64 c = 0; c < W; ++c) ws[c] = row[c];
            for (i64 c = 0; c < W; ++c) ws[c] *= 1.0000001;
            double* out = t.row(n);
            for (i64 c = 0; c < W; ++c) out[c] = ws[c];
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * NB);
}

void gather_column_major(benchmark::State& st) {
    kx::Arr2<double> t(NB, W, 1.0);
    std::vector<double> ws(W);
    for (auto _ : st) {
        for (i64 n = 1; n <= NB; ++n) {
            for (i64 c = 1; c <= W; ++c) ws[c - 1] = t(n, c);
            for (i64 c = 0; c < W; ++c) ws[c] *= 1.0000001;
            for (i64 c = 1; c <= W; ++c) t(n, c) = ws[c - 1];
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * NB);
}

// The same in the parallel block loop (guided schedule, chunks of one block),
// each thread with its own workspace.
template <class Table, class Get, class Put>
void gather_parallel(benchmark::State& st, Table& t, Get get, Put put) {
    for (auto _ : st) {
        kx::parallel_for(1, NB, 1, kx::Schedule::guided1, [&](i64 n) {
            double ws[W];
            for (i64 c = 0; c < W; ++c) ws[c] = get(t, n, c + 1);
            for (i64 c = 0; c < W; ++c) ws[c] *= 1.0000001;
            for (i64 c = 0; c < W; ++c) put(t, n, c + 1, ws[c]);
        });
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * NB);
}

void gather_block_major_threads(benchmark::State& st) {
    kx::BlockTable<double> t;
    t.resize(NB, W, 1.0);
    gather_parallel(st, t, [](auto& a, i64 n, i64 c) { return a(n, c); },
                    [](auto& a, i64 n, i64 c, double v) { a(n, c) = v; });
}

void gather_column_major_threads(benchmark::State& st) {
    kx::Arr2<double> t(NB, W, 1.0);
    gather_parallel(st, t, [](auto& a, i64 n, i64 c) { return a(n, c); },
                    [](auto& a, i64 n, i64 c, double v) { a(n, c) = v; });
}

// One transport pass: every component copied into a right-hand side over all
// blocks and the solution written back.
void sweep_block_major(benchmark::State& st) {
    kx::BlockTable<double> t;
    t.resize(NB, W, 1.0);
    std::vector<double> rhs(NB);
    for (auto _ : st) {
        for (i64 p = 1; p <= NPRI; ++p) {
            for (i64 n = 1; n <= NB; ++n) rhs[n - 1] = t(n, UT0 + p);
            for (i64 n = 1; n <= NB; ++n) t(n, UT0 + p) = rhs[n - 1] * 1.0000001;
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * NB * NPRI);
}

void sweep_column_major(benchmark::State& st) {
    kx::Arr2<double> t(NB, W, 1.0);
    std::vector<double> rhs(NB);
    for (auto _ : st) {
        for (i64 p = 1; p <= NPRI; ++p) {
            for (i64 n = 1; n <= NB; ++n) rhs[n - 1] = t(n, UT0 + p);
            for (i64 n = 1; n <= NB; ++n) t(n, UT0 + p) = rhs[n - 1] * 1.0000001;
        }
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * NB * NPRI);
}

BENCHMARK(gather_block_major)->Unit(benchmark::kMillisecond);
BENCHMARK(gather_column_major)->Unit(benchmark::kMillisecond);
BENCHMARK(gather_block_major_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gather_column_major_threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sweep_block_major)->Unit(benchmark::kMillisecond);
BENCHMARK(sweep_column_major)->Unit(benchmark::kMillisecond);

}  // namespace
