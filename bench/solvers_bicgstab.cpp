// BiCGSTAB + ILU(0) on a flow-like block system: 4 equations per element on a
// 3-D 7-point stencil of 100,000 elements, diagonally dominant, non-symmetric.
// Reports the ILU(0) factorisation time, the time per iteration and the memory
// traffic of an iteration against the machine's measured stream bandwidth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "solvers/column_storage.hpp"
#include "solvers/iterative.hpp"

using namespace kx::solvers;
using kx::i64;

namespace {

// 100,000 elements with 4 equations each give 400,000 unknowns.
constexpr i64 NX = 50, NY = 50, NZL = 40, NEQ = 4;

// Triplets numbered from 1 when assembled. The solver routines convert these same arrays to column
// format in place, after which irn and icn no longer hold one row and column pair per entry.
struct System {
    i64 n = 0, nz = 0;
    std::vector<i64> irn, icn;
    std::vector<double> co, b;
};

// All values come from one generator with a fixed seed, so runs repeat, but reordering the add
// calls would change the matrix.
System assemble() {
    System s;
    const i64 nel = NX * NY * NZL;
    s.n = NEQ * nel;
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // i runs fastest and numbering starts at 1: id(1, 1, 1) is 1 and id(50, 50, 40) is 1999 * 50 +
    // 50 = 100,000.
    auto id = [](i64 i, i64 j, i64 k) { return ((k - 1) * NY + (j - 1)) * NX + i; };
    auto add = [&](i64 r, i64 c, double v) {
        s.irn.push_back(r);
        s.icn.push_back(c);
        s.co.push_back(v);
    };
    for (i64 e = 1; e <= nel; ++e)
        for (i64 r = 1; r <= NEQ; ++r)
            for (i64 c = 1; c <= NEQ; ++c) add((e - 1) * NEQ + r, (e - 1) * NEQ + c, r == c ? 9.0 + u(gen) : 0.5 * u(gen));
    // Adds both off-diagonal blocks of a connection. Row a gets -1.6 on the block diagonal and row
    // b2 gets -0.4, which makes the system non-symmetric. An interior element is a in three
    // connections and b2 in three, so these couplings add up to -6.0 per row against a diagonal
    // between 8 and 10.
    auto connect = [&](i64 a, i64 b2) {
        for (int side = 0; side < 2; ++side) {
            const i64 ei = side == 0 ? a : b2, ej = side == 0 ? b2 : a;
            for (i64 r = 1; r <= NEQ; ++r)
                for (i64 c = 1; c <= NEQ; ++c)
                    add((ei - 1) * NEQ + r, (ej - 1) * NEQ + c, r == c ? (side == 0 ? -1.6 : -0.4) : 0.2 * u(gen));
        }
    };
    for (i64 k = 1; k <= NZL; ++k)
        for (i64 j = 1; j <= NY; ++j)
            for (i64 i = 1; i <= NX; ++i) {
                if (i < NX) connect(id(i, j, k), id(i + 1, j, k));
                if (j < NY) connect(id(i, j, k), id(i, j + 1, k));
                if (k < NZL) connect(id(i, j, k), id(i, j, k + 1));
            }
    s.nz = static_cast<i64>(s.co.size());
    // Ensures at least n + 2 entries even for a very sparse matrix. Here nz = 10,992,000 is far
    // above 400,002, so the length does not change.
    s.icn.resize(static_cast<std::size_t>(std::max(s.nz, s.n + 2)));
    s.b.resize(static_cast<std::size_t>(s.n));
    for (auto& v : s.b) v = u(gen);
    return s;
}

// The system in column format with its factors, built once.
struct Prepared {
    // Declared first and filled by the initialiser list, because the constructor body sizes the
    // work arrays from its n and nz.
    System s;
    std::vector<double> rwork;
    std::vector<i64> iwork;
    FrameResult fr;
    Prepared() : s(assemble()) {
        rwork.resize(static_cast<std::size_t>(s.nz + 8 * s.n + 1));
        iwork.resize(static_cast<std::size_t>(s.nz + 4 * s.n + 13));
        i64 iter = 0, ierr = 0;
        double err = 0.0;
        // Leaves the matrix in column format and the factors in rwork and iwork. The factor sizes
        // and the work position in fr are what the benchmarks below use to find the pieces again.
        driver_frame(s.n, s.nz, s.irn.data(), s.icn.data(), s.co.data(), 11, 7 * s.n, rwork.data(),
                     static_cast<i64>(rwork.size()), iwork.data(), static_cast<i64>(iwork.size()), iter, err, ierr,
                     nullptr, fr);
    }
};

// Built on the first call and then shared, so the factorisation benchmark writes its factors into
// the same arrays that the iteration benchmark reads.
Prepared& prepared() {
    static Prepared p;
    return p;
}

// Best triad bandwidth a = b + q c on arrays far larger than the caches,
// counting the three arrays once (the STREAM convention).
double stream_bandwidth() {
    // Measured once per process and then returned from the static, in bytes per second.
    static double bw = [] {
        // 2^24 doubles take 128 MiB per array. The constructors write every element, so the pages
        // are already in place before the first timed pass.
        const std::size_t n = 1u << 24;
        std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
        double best = 0.0;
        for (int rep = 0; rep < 8; ++rep) {
            const auto t0 = std::chrono::steady_clock::now();
            for (std::size_t i = 0; i < n; ++i) a[i] = b[i] + 3.0 * c[i];
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(a.data());
            // Each pass counts 24 bytes per element, about 402.7 MB; a pass of 0.02 s would give
            // some 20 GB/s. Keeping the best of eight discards passes slowed by other activity.
            best = std::max(best, 24.0 * static_cast<double>(n) / dt);
        }
        return best;
    }();
    return bw;
}

// Bytes one BiCGSTAB iteration must move at least: two products, two
// preconditioner solves and the vector operations.
double bytes_per_iteration(const Prepared& p) {
    const double n = static_cast<double>(p.s.n), nz = static_cast<double>(p.s.nz);
    const double nlnu = static_cast<double>(p.fr.nl + p.fr.nu);
    // Each stored entry costs 16 bytes, an 8-byte value and an 8-byte index. With this system the
    // product moves 175.9 + 3.2 + 6.4 = 185.5 MB.
    const double product = nz * 16.0 + n * 8.0 + 2.0 * n * 8.0;            // CO, IRN, ICN; x in, y out
    const double solve = nlnu * 16.0 + 2.0 * n * 8.0 + n * 8.0 + 2.0 * n * 8.0;   // L, U, IL/JU, DINV; b in, x out
    const double vectors = 25.0 * n * 8.0;   // 5 dot/norm passes, 6 updates
    return 2.0 * product + 2.0 * solve + vectors;
}

void BM_Ilu0Factorisation(benchmark::State& state) {
    Prepared& p = prepared();
    const i64* iw = p.iwork.data();
    for (auto _ : state) {
        // The leading entries of iwork hold the positions, counted from 1, of the factor arrays:
        // iw[0] to iw[3] point into iwork and iw[4] to iw[6] into rwork, hence the -1 on each. The
        // last two arguments are integer work arrays of n entries each, lying just below position
        // lociw.
        dsilus(p.s.n, p.s.nz, p.s.irn.data(), p.s.icn.data(), p.s.co.data(), 0, p.fr.nl, p.iwork.data() + iw[0] - 1,
               p.iwork.data() + iw[1] - 1, p.rwork.data() + iw[4] - 1, p.rwork.data() + iw[5] - 1, p.fr.nu,
               p.iwork.data() + iw[2] - 1, p.iwork.data() + iw[3] - 1, p.rwork.data() + iw[6] - 1,
               p.iwork.data() + p.fr.lociw - 2 * p.s.n - 1, p.iwork.data() + p.fr.lociw - p.s.n - 1);
        benchmark::ClobberMemory();
    }
    state.counters["N"] = static_cast<double>(p.s.n);
    state.counters["NZ"] = static_cast<double>(p.s.nz);
}

void BM_BicgstabIteration(benchmark::State& state) {
    Prepared& p = prepared();
    const i64 iters = 25;
    IluOperator op;
    op.n = p.s.n;
    op.nz = p.s.nz;
    op.irn = p.s.irn.data();
    op.icn = p.s.icn.data();
    op.co = p.s.co.data();
    op.f = IluFactors::from_work(p.s.n, p.rwork.data(), p.iwork.data());
    std::vector<double> x(static_cast<std::size_t>(p.s.n)), w(static_cast<std::size_t>(7 * p.s.n));
    i64 done = 0;
    double last_err = 0.0;
    for (auto _ : state) {
        // Every solve starts again from zero; keeping the previous solution would change the work
        // being timed.
        std::fill(x.begin(), x.end(), 0.0);
        double tol = 1e-300;   // never met: exactly `iters` iterations run
        i64 iter = 0, ierr = 0;
        double err = 0.0;
        const i64 n = p.s.n;
        dcgstb(n, p.s.b.data(), x.data(), op, tol, iters, iter, err, ierr, nullptr, &w[0], &w[n], &w[2 * n], &w[3 * n],
               &w[4 * n], &w[5 * n], &w[6 * n]);
        // ierr == 2 is taken as having reached the iteration limit, so the full 25 are counted.
        done += (ierr == 2) ? iters : iter;   // a converged solve stops early
        last_err = err;
    }
    const double bytes = bytes_per_iteration(p);
    // Rate and invert together give elapsed time divided by done: 100 iterations in 5 s would show
    // 0.05.
    state.counters["s_per_iter"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate |
                                                                                   benchmark::Counter::kInvert);
    state.counters["GBps_iter"] = benchmark::Counter(bytes * static_cast<double>(done) / 1e9, benchmark::Counter::kIsRate);
    // Called after the timed loop, so a first bandwidth measurement here does not add to the solve
    // time.
    state.counters["GBps_stream"] = stream_bandwidth() / 1e9;
    state.counters["MB_per_iter"] = bytes / 1e6;
    state.counters["err_last"] = last_err;
    state.counters["iters_per_solve"] = static_cast<double>(done) / static_cast<double>(state.iterations());
}

void BM_StreamTriad(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(stream_bandwidth());
    state.counters["GBps_stream"] = stream_bandwidth() / 1e9;
}

}  // namespace

// One iteration only, since the bandwidth is cached after the first call and further ones would
// time a plain return.
BENCHMARK(BM_StreamTriad)->Iterations(1);
BENCHMARK(BM_Ilu0Factorisation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BicgstabIteration)->Unit(benchmark::kMillisecond);

namespace {

// Conversion of the triplets to column format, as every Newton iteration does.
void BM_ColumnConversion(benchmark::State& state) {
    const System s = assemble();
    for (auto _ : state) {
        state.PauseTiming();
        // ds2y converts in place, so each pass needs a fresh copy of the triplets; otherwise later
        // passes would receive data already in column format. The copy is made with the timer
        // paused.
        System c = s;
        state.ResumeTiming();
        ds2y(c.n, c.nz, c.irn.data(), c.icn.data(), c.co.data(), 0, nullptr);
        benchmark::DoNotOptimize(c.icn.data());
    }
}

}  // namespace

BENCHMARK(BM_ColumnConversion)->Unit(benchmark::kMillisecond);
