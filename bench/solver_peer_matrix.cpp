// BiCGSTAB + block ILU(0) on the reservoir-like block Jacobian of the peer
// benchmark (50 x 50 x 40 elements, 4 x 4 blocks, 7-point stencil, natural
// ordering, near-singular pressure part), built value for value from the
// same deterministic generator. Counters: the ILU(0) set-up (symbolic and
// numeric, as the peer's set-up), the refill and refactorisation a Newton
// iteration pays, the time per iteration, the iteration count and the true
// residual, and the best of ten calls of the product and of the
// preconditioner alone. Threads from OMP_NUM_THREADS.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "solvers/block_matrix.hpp"
#include "solvers/iterative.hpp"

using namespace kx::solvers;
using kx::i64;

namespace {

// Unsigned arithmetic wraps modulo 2^64, and each step (adding a constant, xor with a right shift,
// multiplying by an odd number) can be inverted, so distinct inputs give distinct outputs.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}
// Keeps no state: a value depends only on its three arguments, not on how many were drawn before.
// Nesting the mixes makes argument order count, so entry (c, d) differs from (d, c) and the matrix
// is not symmetric.
double urand(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    const std::uint64_t h = mix(a * 0x100000001b3ULL ^ mix(b * 0x9e3779b1ULL ^ mix(c)));
    // The top 53 bits scaled by 2^-53 fit a double exactly and give a value in [0, 1).
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Row irn, column icn and value co are parallel arrays with numbering from 1; n counts scalar
// rows, four per cell.
struct Peer {
    i64 n = 0;
    std::vector<i64> irn, icn;
    std::vector<double> co, b;
};

// The peer's matrix as triplets: block row by block row, blocks in ascending
// column order, entries row by row inside a block.
Peer peer_matrix(i64 nx, i64 ny, i64 nz, double margin = 0.001, double zweight = 16.0) {
    constexpr i64 bs = 4;
    Peer p;
    const i64 ncell = nx * ny * nz;
    p.n = ncell * bs;
    // Holds one block row, at most 7 blocks of 16 entries, stored by scalar row. The row stride is
    // nnb * bs, so it varies: 28 for an interior cell, 16 for a corner cell with three neighbours.
    double vals[7 * 16];
    for (i64 k = 0; k < nz; ++k)
        for (i64 j = 0; j < ny; ++j)
            for (i64 i = 0; i < nx; ++i) {
                const i64 c = i + nx * (j + ny * k);
                i64 nb[7], nnb = 0;
                double w[7];
                // Testing neighbours in the order -z, -y, -x, itself, +x, +y, +z yields ascending
                // columns. In the 50 x 50 x 40 grid the offsets are -2500, -50, -1, 0, 1, 50,
                // 2500.
                if (k > 0) { nb[nnb] = c - nx * ny; w[nnb++] = zweight; }
                if (j > 0) { nb[nnb] = c - nx; w[nnb++] = 1.0; }
                if (i > 0) { nb[nnb] = c - 1; w[nnb++] = 1.0; }
                const i64 dpos = nnb;
                // Zero weight keeps the cell itself out of wsum, which for an interior cell with
                // the default zweight is 16 + 1 + 1 + 1 + 1 + 16 = 36.
                nb[nnb] = c; w[nnb++] = 0.0;
                if (i < nx - 1) { nb[nnb] = c + 1; w[nnb++] = 1.0; }
                if (j < ny - 1) { nb[nnb] = c + nx; w[nnb++] = 1.0; }
                if (k < nz - 1) { nb[nnb] = c + nx * ny; w[nnb++] = zweight; }
                double wsum = 0.0;
                for (i64 q = 0; q < nnb; ++q) wsum += w[q];
                for (i64 q = 0; q < nnb; ++q)
                    for (i64 rr = 0; rr < bs; ++rr)
                        for (i64 s = 0; s < bs; ++s) {
                            const double u = urand(static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(nb[q]),
                                                   static_cast<std::uint64_t>(rr * bs + s));
                            double v;
                            // The scalar diagonal stays zero here, because it can be set only once
                            // the rest of its row is known.
                            if (q == dpos) v = (rr == s) ? 0.0 : -0.05 * u * wsum;
                            else if (rr == s) v = -w[q] * (0.5 + u);
                            else if (s == 0) v = -w[q] * 0.5 * u;
                            else v = -w[q] * 0.2 * u;
                            vals[rr * (nnb * bs) + q * bs + s] = v;
                        }
                // Second pass: each diagonal becomes the sum of the absolute values of the rest of
                // its row, raised by a factor between 1.0005 and 1.0015 at the default margin. As
                // the other entries are zero or negative, every row sums to a tiny positive
                // number, which makes the matrix barely dominant and nearly singular.
                for (i64 rr = 0; rr < bs; ++rr) {
                    double off = 0.0;
                    for (i64 q = 0; q < nnb * bs; ++q)
                        if (q != dpos * bs + rr) off += std::abs(vals[rr * (nnb * bs) + q]);
                    // The offset 1000 keeps this draw apart from the indices 0 to 15 used for the
                    // entries of the diagonal block.
                    const double u = urand(static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(c),
                                           static_cast<std::uint64_t>(1000 + rr));
                    vals[rr * (nnb * bs) + dpos * bs + rr] = off * (1.0 + margin * (0.5 + u));
                }
                for (i64 q = 0; q < nnb; ++q)
                    for (i64 rr = 0; rr < bs; ++rr)
                        for (i64 s = 0; s < bs; ++s) {
                            // Shifts to numbering from 1: cell 2 with rr = 3 becomes row 12.
                            p.irn.push_back(c * bs + rr + 1);
                            p.icn.push_back(nb[q] * bs + s + 1);
                            p.co.push_back(vals[rr * (nnb * bs) + q * bs + s]);
                        }
            }
    p.b.resize(static_cast<std::size_t>(p.n));
    for (i64 q = 0; q < p.n; ++q) p.b[static_cast<std::size_t>(q)] = 0.5 + urand(7, static_cast<std::uint64_t>(q), 11);
    return p;
}

// The fork settings may be set for a scan: KX_FORK_ROWS, KX_FORK_WORDS, KX_SWEEP_ROWS, KX_FORK_ALWAYS=1.
void thresholds_from_environment() {
    // An unset variable leaves the solver's own setting alone, while text that is not a number is
    // read by atoll as 0. The settings are shared by the whole process.
    auto set = [](const char* name, i64& v) {
        if (const char* s = std::getenv(name)) v = std::atoll(s);
    };
    set("KX_FORK_ROWS", fork_rows);
    set("KX_FORK_WORDS", fork_words);
    set("KX_SWEEP_ROWS", sweep_rows_per_thread);
    if (const char* s = std::getenv("KX_FORK_ALWAYS")) fork_policy = std::atoi(s) != 0 ? ForkPolicy::always : ForkPolicy::timed;
}

void BM_PeerMatrixBicgstab(benchmark::State& state) {
    thresholds_from_environment();
    // Built once and only read afterwards: 400,000 rows and 687,000 blocks, that is 10,992,000
    // triplets.
    static const Peer p = peer_matrix(50, 50, 40);
    const i64 n = p.n, nz = static_cast<i64>(p.co.size());
    for (auto _ : state) {
        BlockCsr a;
        TripletMap map;
        BlockIlu m;
        // The map built here is used again for the refill below, so new values need no second
        // pattern search. Neither this step nor the first fill counts in setup_s.
        build_block_pattern(4, n, nz, p.irn.data(), p.icn.data(), a, map);
        fill_values(map, p.co.data(), a);
        double t0 = omp_get_wtime();
        ilu_symbolic(a, m);
        ilu_numeric(a, m);
        const double setup = omp_get_wtime() - t0;
        // The matrix pattern has not changed, so the refactorisation keeps the symbolic result and
        // repeats only the value fill and the numeric part.
        t0 = omp_get_wtime();
        fill_values(map, p.co.data(), a);
        ilu_numeric(a, m);
        const double refactor = omp_get_wtime() - t0;
        BlockOperator op;
        op.a = &a;
        op.m = &m;
        // The solve starts from x = 0; w is cut into seven work vectors of n entries each.
        std::vector<double> x(static_cast<std::size_t>(n), 0.0), w(static_cast<std::size_t>(7 * n));
        double* v = w.data();
        double tol = 1e-8, err = 0.0;
        i64 iter = 0, ierr = 0;
        t0 = omp_get_wtime();
        dcgstb(n, p.b.data(), x.data(), op, tol, 10000, iter, err, ierr, nullptr, v, v + n, v + 2 * n, v + 3 * n,
               v + 4 * n, v + 5 * n, v + 6 * n);
        const double solve = omp_get_wtime() - t0;
        // The residual b - Ax is recomputed from the solution, independently of the err that the
        // solver reports.
        std::vector<double> r(static_cast<std::size_t>(n));
        block_mv(a, x.data(), r.data());
        double rn = 0.0, bn = 0.0;
        for (i64 q = 0; q < n; ++q) {
            const double d = p.b[static_cast<std::size_t>(q)] - r[static_cast<std::size_t>(q)];
            rn += d * d;
            bn += p.b[static_cast<std::size_t>(q)] * p.b[static_cast<std::size_t>(q)];
        }
        // the two operations of an iteration alone, best of several calls
        double best_mv = 1e30, best_pc = 1e30;
        // These calls overwrite r, so they must follow the residual sums.
        for (int k = 0; k < 10; ++k) {
            t0 = omp_get_wtime();
            block_mv(a, x.data(), r.data());
            best_mv = std::min(best_mv, omp_get_wtime() - t0);
            t0 = omp_get_wtime();
            block_solve(a, m, x.data(), r.data());
            best_pc = std::min(best_pc, omp_get_wtime() - t0);
        }
        state.counters["mv_ms"] = 1e3 * best_mv;
        state.counters["pc_ms"] = 1e3 * best_pc;
        state.counters["setup_s"] = setup;
        state.counters["refactor_s"] = refactor;
        state.counters["its"] = static_cast<double>(iter);
        // Divides the time of the whole call, including its start-up, by the iteration count; the
        // guard avoids dividing by zero if no iteration ran.
        state.counters["per_it_ms"] = 1e3 * solve / static_cast<double>(iter > 0 ? iter : 1);
        state.counters["rel_true_res"] = std::sqrt(rn / bn);
        state.counters["ierr"] = static_cast<double>(ierr);
        state.counters["threads"] = omp_get_max_threads();
    }
}
// The counters are assigned rather than summed, so with more than one iteration only the last pass
// would be reported.
BENCHMARK(BM_PeerMatrixBicgstab)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
