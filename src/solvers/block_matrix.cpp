#include "solvers/block_matrix.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>

namespace kx::solvers {

namespace {

// Words per partial sum of an inner product.
constexpr i64 DOT_CHUNK = 4096;

bool forks(i64 count, i64 threshold) { return count >= threshold && omp_get_max_threads() > 1 && !omp_in_parallel(); }

// A site times the way it does not take again once the way it takes has
// cost this many times what the other way cost at its best of late, so that
// timing a slow way adds at most a few per cent; each such timing that
// leaves the choice as it was doubles the wait, up to MAX_BACKOFF times, so
// that a way whose calls are often slowed by the host is timed ever more
// rarely, while a single slow call cannot keep a way untimed for long.
constexpr double RETIME_AFTER = 40.0;
constexpr double MAX_BACKOFF = 64.0;

template <int B>
inline void mat_vec_sub(const double* __restrict a, const double* __restrict x, double* __restrict s) {
    for (int r = 0; r < B; ++r) {
        double t = s[r];
        for (int c = 0; c < B; ++c) t -= a[r * B + c] * x[c];
        s[r] = t;
    }
}

template <int B>
inline void mat_vec_add(const double* __restrict a, const double* __restrict x, double* __restrict s) {
    for (int r = 0; r < B; ++r) {
        double t = s[r];
        for (int c = 0; c < B; ++c) t += a[r * B + c] * x[c];
        s[r] = t;
    }
}

// s -= a^T x
template <int B>
inline void matt_vec_sub(const double* __restrict a, const double* __restrict x, double* __restrict s) {
    for (int c = 0; c < B; ++c) {
        double t = s[c];
        for (int r = 0; r < B; ++r) t -= a[r * B + c] * x[r];
        s[c] = t;
    }
}

// c = a b
template <int B>
inline void mat_mul(const double* __restrict a, const double* __restrict b, double* __restrict c) {
    for (int i = 0; i < B; ++i)
        for (int j = 0; j < B; ++j) {
            double t = 0.0;
            for (int k = 0; k < B; ++k) t += a[i * B + k] * b[k * B + j];
            c[i * B + j] = t;
        }
}

// c -= a b
template <int B>
inline void mat_mul_sub(const double* __restrict a, const double* __restrict b, double* __restrict c) {
    for (int i = 0; i < B; ++i)
        for (int j = 0; j < B; ++j) {
            double t = c[i * B + j];
            for (int k = 0; k < B; ++k) t -= a[i * B + k] * b[k * B + j];
            c[i * B + j] = t;
        }
}

// Inverse by Gauss-Jordan elimination with partial pivoting. A singular
// block leaves infinities or NaN, which the caller's finiteness check sees.
template <int B>
void invert(const double* a, double* inv) {
    double w[B][2 * B];
    for (int i = 0; i < B; ++i)
        for (int j = 0; j < B; ++j) {
            w[i][j] = a[i * B + j];
            w[i][B + j] = (i == j) ? 1.0 : 0.0;
        }
    for (int c = 0; c < B; ++c) {
        int piv = c;
        for (int i = c + 1; i < B; ++i)
            if (std::abs(w[i][c]) > std::abs(w[piv][c])) piv = i;
        if (piv != c)
            for (int j = 0; j < 2 * B; ++j) std::swap(w[c][j], w[piv][j]);
        const double d = 1.0 / w[c][c];
        for (int j = 0; j < 2 * B; ++j) w[c][j] *= d;
        for (int i = 0; i < B; ++i) {
            if (i == c) continue;
            const double f = w[i][c];
            if (f == 0.0) continue;
            for (int j = 0; j < 2 * B; ++j) w[i][j] -= f * w[c][j];
        }
    }
    for (int i = 0; i < B; ++i)
        for (int j = 0; j < B; ++j) inv[i * B + j] = w[i][B + j];
}

// First and last+1 position, in a level's row list, of thread t's part.
inline i32 part_begin(i32 l0, i32 l1, int t, int team) {
    return l0 + static_cast<i32>((static_cast<i64>(l1 - l0) * t) / team);
}

// Counter of the levels a thread has finished in the current sweep, alone
// on its cache line.
struct alignas(64) LevelCounter {
    std::atomic<i32> done{0};
};

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until the counter reaches `levels`; yields the core after a while so
// that on a host with more busy threads than cores the thread waited for can run.
inline void wait_levels(const LevelCounter& c, i32 levels) {
    int spins = 0;
    while (c.done.load(std::memory_order_acquire) < levels) {
        if (++spins < 2000) cpu_relax();
        else std::this_thread::yield();
    }
}

// Runs f(slot) over the storage positions 0 .. nb-1 of a factor, which on
// one thread is the sweep's natural order. On a team each thread takes its
// part of the runs of each level (`ptr`, `runs`, `rows`; `slot`: storage
// position of each row) after the waits of the plan, so every row still
// reads only finished rows and its arithmetic is unchanged.
template <class F>
void sweep(i32 nb, const std::vector<i32>& ptr, const std::vector<i32>& runs, const std::vector<i32>& rows,
           const std::vector<i32>& slot, const SweepPlan& plan, F f) {
    static thread_local ForkTuner t;
    const int team = plan.team;
    if (team < 2 || team != omp_get_max_threads() || !t.start(nb, fork_rows)) {
        for (i32 q = 0; q < nb; ++q) f(q);
        t.stop();
        return;
    }
    const i32 nlev = static_cast<i32>(ptr.size()) - 1;
    std::unique_ptr<LevelCounter[]> done(new LevelCounter[static_cast<std::size_t>(team)]);
    const i32* wp = plan.wptr.data();
    const i32* wt = plan.wthread.data();
    const i32* wl = plan.wlevels.data();
    const i32* rw = rows.data();
    const i32* sl = slot.data();
#pragma omp parallel num_threads(team)
    {
        if (omp_get_num_threads() != team) {
            // a smaller team than planned: the first thread sweeps alone
            if (omp_get_thread_num() == 0)
                for (i32 q = 0; q < nb; ++q) f(q);
        } else {
            const int me = omp_get_thread_num();
            LevelCounter& mine = done[static_cast<std::size_t>(me)];
            for (i32 l = 0; l < nlev; ++l) {
                const i64 w = static_cast<i64>(me) * nlev + l;
                for (i32 q = wp[w]; q < wp[w + 1]; ++q) wait_levels(done[static_cast<std::size_t>(wt[q])], wl[q]);
                const i32 l0 = ptr[static_cast<std::size_t>(l)], l1 = ptr[static_cast<std::size_t>(l) + 1];
                const i32 q1 = runs[static_cast<std::size_t>(part_begin(l0, l1, me + 1, team))];
                for (i32 q = runs[static_cast<std::size_t>(part_begin(l0, l1, me, team))]; q < q1; ++q) f(sl[rw[q]]);
                mine.done.store(l + 1, std::memory_order_release);
            }
        }
    }
    t.stop();
}

template <class F>
void rows_for(i32 nb, F f) {
    static thread_local ForkTuner tune;
    const bool par = tune.start(nb, fork_rows);
#pragma omp parallel for schedule(static) if (par)
    for (i32 i = 0; i < nb; ++i) f(i);
    tune.stop();
}

template <int B>
void mv_impl(const BlockCsr& a, const double* __restrict x, double* __restrict y) {
    constexpr int BB = B * B;
    const i32* __restrict rp = a.rowptr.data();
    const i32* __restrict col = a.col.data();
    const double* __restrict v = a.val.data();
    rows_for(a.nb, [&](i32 i) {
        double s[B] = {};
        for (i32 p = rp[i]; p < rp[i + 1]; ++p) mat_vec_add<B>(v + static_cast<i64>(p) * BB, x + static_cast<i64>(col[p]) * B, s);
        for (int r = 0; r < B; ++r) y[static_cast<i64>(i) * B + r] = s[r];
    });
}

template <int B>
void mtv_impl(const BlockCsr& a, const double* __restrict x, double* __restrict y) {
    constexpr int BB = B * B;
    const i64 n = static_cast<i64>(a.nb) * B;
    for (i64 k = 0; k < n; ++k) y[k] = 0.0;
    for (i32 i = 0; i < a.nb; ++i)
        for (i32 p = a.rowptr[static_cast<std::size_t>(i)]; p < a.rowptr[static_cast<std::size_t>(i) + 1]; ++p) {
            const double* blk = a.val.data() + static_cast<i64>(p) * BB;
            double* yj = y + static_cast<i64>(a.col[static_cast<std::size_t>(p)]) * B;
            for (int c = 0; c < B; ++c) {
                double t = yj[c];
                for (int r = 0; r < B; ++r) t += blk[r * B + c] * x[static_cast<i64>(i) * B + r];
                yj[c] = t;
            }
        }
}

template <int B>
void numeric_impl(const BlockCsr& a, BlockIlu& m) {
    constexpr int BB = B * B;
    const i32 nb = a.nb;
    const i32* rp = a.rowptr.data();
    const i32* dg = a.diag.data();
    const double* av = a.val.data();
    const i32* lp = m.lptr.data();
    const i32* lc = m.lcol.data();
    const i32* up = m.uptr.data();
    const i32* uc = m.ucol.data();
    const i32* ls = m.lslot.data();
    const i32* us = m.uslot.data();
    const i32* lrow = m.lrow.data();
    double* lv = m.lval.data();
    double* uv = m.uval.data();
    rows_for(nb, [&](i32 i) {
        const i64 nl = dg[i] - rp[i], nu = rp[i + 1] - dg[i];
        for (i64 t = 0; t < nl * BB; ++t) lv[static_cast<i64>(lp[ls[i]]) * BB + t] = av[static_cast<i64>(rp[i]) * BB + t];
        for (i64 t = 0; t < nu * BB; ++t) uv[static_cast<i64>(up[us[i]]) * BB + t] = av[static_cast<i64>(dg[i]) * BB + t];
    });
    sweep(nb, m.lo_ptr, m.lo_runs, m.lo_rows, m.lslot, m.lo_plan, [&](i32 slot) {
        const i32 i = lrow[slot];
        const i32 l0 = lp[slot], l1 = lp[slot + 1], u0 = up[us[i]], u1 = up[us[i] + 1];
        for (i32 p = l0; p < l1; ++p) {
            const i32 k = lc[p];
            const i32 k0 = up[us[k]], k1 = up[us[k] + 1];
            double l[BB];
            mat_mul<B>(lv + static_cast<i64>(p) * BB, uv + static_cast<i64>(k0) * BB, l);   // L_ik = A_ik D_k^-1
            for (int t = 0; t < BB; ++t) lv[static_cast<i64>(p) * BB + t] = l[t];
            // row i -= L_ik * (upper part of row k), on row i's own pattern only:
            // first its later lower blocks, then its diagonal and upper blocks
            i32 q = k0 + 1, s = p + 1;
            while (q < k1 && s < l1) {
                if (uc[q] == lc[s]) {
                    mat_mul_sub<B>(l, uv + static_cast<i64>(q) * BB, lv + static_cast<i64>(s) * BB);
                    ++q;
                    ++s;
                } else if (uc[q] < lc[s]) {
                    ++q;
                } else {
                    ++s;
                }
            }
            s = u0;
            while (q < k1 && s < u1) {
                if (uc[q] == uc[s]) {
                    mat_mul_sub<B>(l, uv + static_cast<i64>(q) * BB, uv + static_cast<i64>(s) * BB);
                    ++q;
                    ++s;
                } else if (uc[q] < uc[s]) {
                    ++q;
                } else {
                    ++s;
                }
            }
        }
        double inv[BB];
        invert<B>(uv + static_cast<i64>(u0) * BB, inv);
        for (int t = 0; t < BB; ++t) uv[static_cast<i64>(u0) * BB + t] = inv[t];
    });
}

template <int B>
void solve_impl(const BlockCsr& a, const BlockIlu& m, const double* __restrict b, double* __restrict x) {
    constexpr int BB = B * B;
    const i32 nb = a.nb;
    const i32* __restrict lp = m.lptr.data();
    const i32* __restrict lc = m.lcol.data();
    const i32* __restrict up = m.uptr.data();
    const i32* __restrict uc = m.ucol.data();
    const i32* __restrict lrow = m.lrow.data();
    const i32* __restrict urow = m.urow.data();
    const double* __restrict lv = m.lval.data();
    const double* __restrict uv = m.uval.data();
    // each sweep reads its factor in storage order
    sweep(nb, m.lo_ptr, m.lo_runs, m.lo_rows, m.lslot, m.lo_plan, [=](i32 slot) {
        const i64 i = lrow[slot];
        double s[B];
        for (int r = 0; r < B; ++r) s[r] = b[i * B + r];
        for (i32 p = lp[slot]; p < lp[slot + 1]; ++p) mat_vec_sub<B>(lv + static_cast<i64>(p) * BB, x + static_cast<i64>(lc[p]) * B, s);
        for (int r = 0; r < B; ++r) x[i * B + r] = s[r];
    });
    sweep(nb, m.up_ptr, m.up_runs, m.up_rows, m.uslot, m.up_plan, [=](i32 slot) {
        const i64 i = urow[slot];
        const i32 u0 = up[slot], u1 = up[slot + 1];
        double s[B];
        for (int r = 0; r < B; ++r) s[r] = x[i * B + r];
        for (i32 p = u0 + 1; p < u1; ++p) mat_vec_sub<B>(uv + static_cast<i64>(p) * BB, x + static_cast<i64>(uc[p]) * B, s);
        double y[B] = {};
        mat_vec_add<B>(uv + static_cast<i64>(u0) * BB, s, y);
        for (int r = 0; r < B; ++r) x[i * B + r] = y[r];
    });
}

// M = (I + L) W with W the block upper triangle (pivot blocks on its
// diagonal); M^T x = b is W^T z = b forward, then (I + L)^T x = z backward.
template <int B>
void solve_t_impl(const BlockCsr& a, const BlockIlu& m, const double* __restrict b, double* __restrict x) {
    constexpr int BB = B * B;
    const i32 nb = a.nb;
    const i64 n = static_cast<i64>(nb) * B;
    for (i64 k = 0; k < n; ++k) x[k] = b[k];
    for (i32 i = 0; i < nb; ++i) {
        const i32 us = m.uslot[static_cast<std::size_t>(i)];
        const i32 u0 = m.uptr[static_cast<std::size_t>(us)], u1 = m.uptr[static_cast<std::size_t>(us) + 1];
        double* xi = x + static_cast<i64>(i) * B;
        const double* di = m.uval.data() + static_cast<i64>(u0) * BB;
        double z[B];
        for (int c = 0; c < B; ++c) {
            double t = 0.0;
            for (int r = 0; r < B; ++r) t += di[r * B + c] * xi[r];
            z[c] = t;
        }
        for (int c = 0; c < B; ++c) xi[c] = z[c];
        for (i32 p = u0 + 1; p < u1; ++p)
            matt_vec_sub<B>(m.uval.data() + static_cast<i64>(p) * BB, xi, x + static_cast<i64>(m.ucol[static_cast<std::size_t>(p)]) * B);
    }
    for (i32 i = nb - 1; i >= 0; --i) {
        const double* xi = x + static_cast<i64>(i) * B;
        const auto ls = static_cast<std::size_t>(m.lslot[static_cast<std::size_t>(i)]);
        for (i32 p = m.lptr[ls]; p < m.lptr[ls + 1]; ++p)
            matt_vec_sub<B>(m.lval.data() + static_cast<i64>(p) * BB, xi, x + static_cast<i64>(m.lcol[static_cast<std::size_t>(p)]) * B);
    }
}

template <template <int> class K, class... Args>
void dispatch(int b, Args&&... args) {
    switch (b) {
    case 1: K<1>::run(args...); break;
    case 2: K<2>::run(args...); break;
    case 3: K<3>::run(args...); break;
    case 4: K<4>::run(args...); break;
    case 5: K<5>::run(args...); break;
    default: break;
    }
}

template <int B> struct Mv { static void run(const BlockCsr& a, const double* x, double* y) { mv_impl<B>(a, x, y); } };
template <int B> struct Mtv { static void run(const BlockCsr& a, const double* x, double* y) { mtv_impl<B>(a, x, y); } };
template <int B> struct Num { static void run(const BlockCsr& a, BlockIlu& m) { numeric_impl<B>(a, m); } };
template <int B> struct Sol { static void run(const BlockCsr& a, const BlockIlu& m, const double* b, double* x) { solve_impl<B>(a, m, b, x); } };
template <int B> struct SolT { static void run(const BlockCsr& a, const BlockIlu& m, const double* b, double* x) { solve_t_impl<B>(a, m, b, x); } };

// Levels of a sweep over runs of consecutive rows. The forward sweep's runs
// are taken in ascending order; a run is at most SWEEP_RUN rows long and a
// new one starts at every row that does not depend on the row before it
// (so that runs do not chain the rows of different grid lines into one).
// The backward sweep's runs are the same mirrored: descending, a new one at
// every row that does not depend on the row after it. A run's level is one
// more than the highest level of the runs its rows depend on (a dependency
// inside the run is met by taking its rows in the sweep's order). `ptr`:
// first run of every level; `runs`: first position of every run in `rows`,
// which lists the rows run by run, the runs of a level in sweep order.
void levels(const BlockCsr& a, bool lower, std::vector<i32>& ptr, std::vector<i32>& runs, std::vector<i32>& rows) {
    const i32 nb = a.nb;
    // on the row before (forward) or after (backward)
    auto on_neighbour = [&](i32 i) {
        const auto si = static_cast<std::size_t>(i);
        if (lower) return a.diag[si] > a.rowptr[si] && a.col[static_cast<std::size_t>(a.diag[si] - 1)] == i - 1;
        return a.diag[si] + 1 < a.rowptr[si + 1] && a.col[static_cast<std::size_t>(a.diag[si] + 1)] == i + 1;
    };
    std::vector<i32> first, run_of(static_cast<std::size_t>(nb));
    for (i32 k = 0; k < nb; ++k) {
        const i32 i = lower ? k : nb - 1 - k;
        if (first.empty() || std::abs(i - first.back()) >= SWEEP_RUN || !on_neighbour(i)) first.push_back(i);
        run_of[static_cast<std::size_t>(i)] = static_cast<i32>(first.size()) - 1;
    }
    const i32 ns = static_cast<i32>(first.size());
    first.push_back(lower ? nb : -1);
    std::vector<i32> lev(static_cast<std::size_t>(ns), 0);
    i32 top = 0;
    for (i32 r = 0; r < ns; ++r) {
        i32 l = 0;
        for (i32 i = first[static_cast<std::size_t>(r)]; i != first[static_cast<std::size_t>(r) + 1]; i += lower ? 1 : -1) {
            const i32 b0 = lower ? a.rowptr[static_cast<std::size_t>(i)] : a.diag[static_cast<std::size_t>(i)] + 1;
            const i32 b1 = lower ? a.diag[static_cast<std::size_t>(i)] : a.rowptr[static_cast<std::size_t>(i) + 1];
            for (i32 p = b0; p < b1; ++p) {
                const i32 rj = run_of[static_cast<std::size_t>(a.col[static_cast<std::size_t>(p)])];
                if (rj != r) l = std::max(l, lev[static_cast<std::size_t>(rj)] + 1);
            }
        }
        lev[static_cast<std::size_t>(r)] = l;
        top = std::max(top, l);
    }
    ptr.assign(static_cast<std::size_t>(top) + 2, 0);
    for (i32 r = 0; r < ns; ++r) ++ptr[static_cast<std::size_t>(lev[static_cast<std::size_t>(r)]) + 1];
    for (std::size_t l = 1; l < ptr.size(); ++l) ptr[l] += ptr[l - 1];
    std::vector<i32> order(static_cast<std::size_t>(ns));
    std::vector<i32> fill(ptr.begin(), ptr.end() - 1);
    for (i32 r = 0; r < ns; ++r) order[static_cast<std::size_t>(fill[static_cast<std::size_t>(lev[static_cast<std::size_t>(r)])]++)] = r;
    runs.assign(static_cast<std::size_t>(ns) + 1, 0);
    rows.clear();
    rows.reserve(static_cast<std::size_t>(nb));
    for (i32 k = 0; k < ns; ++k) {
        const auto r = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
        for (i32 i = first[r]; i != first[r + 1]; i += lower ? 1 : -1) rows.push_back(i);
        runs[static_cast<std::size_t>(k) + 1] = static_cast<i32>(rows.size());
    }
}

// The waits of every thread before every level when a team of `team`
// threads shares the sweep of the given levels: for each other thread, the
// levels it must have finished, listed only when more than the thread's
// earlier waits already asked of it. No plan when the levels are too narrow
// to share (fewer than `sweep_rows_per_thread` rows per thread on average).
void plan_sweep(const BlockCsr& a, bool lower, const std::vector<i32>& ptr, const std::vector<i32>& runs,
                const std::vector<i32>& rows, int team, SweepPlan& p) {
    p = SweepPlan{};
    const i32 nb = a.nb, nlev = static_cast<i32>(ptr.size()) - 1;
    if (team < 2 || nlev < 1 || nb / nlev < sweep_rows_per_thread * team) return;
    std::vector<i32> lev(static_cast<std::size_t>(nb)), own(static_cast<std::size_t>(nb));
    for (i32 l = 0; l < nlev; ++l) {
        const i32 l0 = ptr[static_cast<std::size_t>(l)], l1 = ptr[static_cast<std::size_t>(l) + 1];
        for (int t = 0; t < team; ++t)
            for (i32 k = runs[static_cast<std::size_t>(part_begin(l0, l1, t, team))];
                 k < runs[static_cast<std::size_t>(part_begin(l0, l1, t + 1, team))]; ++k) {
                lev[static_cast<std::size_t>(rows[static_cast<std::size_t>(k)])] = l;
                own[static_cast<std::size_t>(rows[static_cast<std::size_t>(k)])] = t;
            }
    }
    p.wptr.assign(static_cast<std::size_t>(team) * static_cast<std::size_t>(nlev) + 1, 0);
    std::vector<i32> need(static_cast<std::size_t>(team)), have(static_cast<std::size_t>(team));
    for (int t = 0; t < team; ++t) {
        std::fill(have.begin(), have.end(), 0);
        for (i32 l = 0; l < nlev; ++l) {
            std::fill(need.begin(), need.end(), 0);
            const i32 l0 = ptr[static_cast<std::size_t>(l)], l1 = ptr[static_cast<std::size_t>(l) + 1];
            for (i32 k = runs[static_cast<std::size_t>(part_begin(l0, l1, t, team))];
                 k < runs[static_cast<std::size_t>(part_begin(l0, l1, t + 1, team))]; ++k) {
                const auto i = static_cast<std::size_t>(rows[static_cast<std::size_t>(k)]);
                const i32 b0 = lower ? a.rowptr[i] : a.diag[i] + 1;
                const i32 b1 = lower ? a.diag[i] : a.rowptr[i + 1];
                for (i32 q = b0; q < b1; ++q) {
                    const auto j = static_cast<std::size_t>(a.col[static_cast<std::size_t>(q)]);
                    const auto s = static_cast<std::size_t>(own[j]);
                    need[s] = std::max(need[s], lev[j] + 1);
                }
            }
            for (int s = 0; s < team; ++s) {
                const auto us = static_cast<std::size_t>(s);
                if (s == t || need[us] <= have[us]) continue;
                p.wthread.push_back(s);
                p.wlevels.push_back(need[us]);
                have[us] = need[us];
            }
            p.wptr[static_cast<std::size_t>(t) * static_cast<std::size_t>(nlev) + static_cast<std::size_t>(l) + 1] =
                static_cast<i32>(p.wthread.size());
        }
    }
    p.team = team;
}

void plan_sweeps(const BlockCsr& a, BlockIlu& m) {
    const int team = omp_get_max_threads();
    plan_sweep(a, true, m.lo_ptr, m.lo_runs, m.lo_rows, team, m.lo_plan);
    plan_sweep(a, false, m.up_ptr, m.up_runs, m.up_rows, team, m.up_plan);
    m.plan_team = team;
}

}  // namespace

bool build_block_pattern(int b, i64 n, i64 nz, const i64* irn, const i64* icn, BlockCsr& a, TripletMap& map) {
    constexpr i64 LIM = std::numeric_limits<i32>::max();
    if (b < 1 || b > MAX_BLOCK || n < 1 || n % b != 0 || nz < 1 || nz > LIM || n > LIM) return false;
    const i64 nb = n / b, bb = static_cast<i64>(b) * b;
    for (i64 k = 0; k < nz; ++k)
        if (irn[k] < 1 || irn[k] > n || icn[k] < 1 || icn[k] > n) return false;
    // block columns of every block row: the diagonal and each triplet's block
    std::vector<i64> cnt(static_cast<std::size_t>(nb) + 1, 1);
    for (i64 k = 0; k < nz; ++k) ++cnt[static_cast<std::size_t>((irn[k] - 1) / b) + 1];
    cnt[0] = 0;
    for (i64 i = 0; i < nb; ++i) cnt[static_cast<std::size_t>(i) + 1] += cnt[static_cast<std::size_t>(i)];
    std::vector<i32> cols(static_cast<std::size_t>(cnt[static_cast<std::size_t>(nb)]));
    {
        std::vector<i64> at(cnt.begin(), cnt.end() - 1);
        for (i64 i = 0; i < nb; ++i) cols[static_cast<std::size_t>(at[static_cast<std::size_t>(i)]++)] = static_cast<i32>(i);
        for (i64 k = 0; k < nz; ++k)
            cols[static_cast<std::size_t>(at[static_cast<std::size_t>((irn[k] - 1) / b)]++)] = static_cast<i32>((icn[k] - 1) / b);
    }
    a.b = b;
    a.nb = static_cast<i32>(nb);
    a.rowptr.assign(static_cast<std::size_t>(nb) + 1, 0);
    a.col.clear();
    a.diag.assign(static_cast<std::size_t>(nb), 0);
    for (i64 i = 0; i < nb; ++i) {
        auto first = cols.begin() + cnt[static_cast<std::size_t>(i)], last = cols.begin() + cnt[static_cast<std::size_t>(i) + 1];
        std::sort(first, last);
        last = std::unique(first, last);
        for (auto it = first; it != last; ++it) {
            if (*it == i) a.diag[static_cast<std::size_t>(i)] = static_cast<i32>(a.col.size());
            a.col.push_back(*it);
        }
        if (static_cast<i64>(a.col.size()) * bb > LIM) return false;
        a.rowptr[static_cast<std::size_t>(i) + 1] = static_cast<i32>(a.col.size());
    }
    const i64 nvals = a.nnzb() * bb;
    a.val.assign(static_cast<std::size_t>(nvals), 0.0);
    // value slot of every triplet, then the triplets of every slot in triplet order
    std::vector<i32> slot(static_cast<std::size_t>(nz));
    map.slot_ptr.assign(static_cast<std::size_t>(nvals) + 1, 0);
    for (i64 k = 0; k < nz; ++k) {
        const i64 ei = (irn[k] - 1) / b, r = (irn[k] - 1) % b;
        const i32 ej = static_cast<i32>((icn[k] - 1) / b);
        const i64 c = (icn[k] - 1) % b;
        const auto rb = a.col.begin() + a.rowptr[static_cast<std::size_t>(ei)];
        const auto re = a.col.begin() + a.rowptr[static_cast<std::size_t>(ei) + 1];
        const i64 p = std::lower_bound(rb, re, ej) - a.col.begin();
        slot[static_cast<std::size_t>(k)] = static_cast<i32>(p * bb + r * b + c);
        ++map.slot_ptr[static_cast<std::size_t>(slot[static_cast<std::size_t>(k)]) + 1];
    }
    map.one_to_one = (nz == nvals);
    for (i64 s = 0; s < nvals; ++s) {
        if (map.slot_ptr[static_cast<std::size_t>(s) + 1] != 1) map.one_to_one = false;
        map.slot_ptr[static_cast<std::size_t>(s) + 1] += map.slot_ptr[static_cast<std::size_t>(s)];
    }
    map.src.assign(static_cast<std::size_t>(nz), 0);
    {
        std::vector<i32> at(map.slot_ptr.begin(), map.slot_ptr.end() - 1);
        for (i64 k = 0; k < nz; ++k) map.src[static_cast<std::size_t>(at[static_cast<std::size_t>(slot[static_cast<std::size_t>(k)])]++)] = static_cast<i32>(k);
    }
    map.nz = nz;
    map.nl = 0;
    for (i64 k = 0; k < nz; ++k) map.nl += irn[k] > icn[k];
    map.nu = nz - map.nl - n;
    map.irn.resize(static_cast<std::size_t>(nz));
    map.icn.resize(static_cast<std::size_t>(nz));
    for (i64 k = 0; k < nz; ++k) {
        map.irn[static_cast<std::size_t>(k)] = static_cast<i32>(irn[k]);
        map.icn[static_cast<std::size_t>(k)] = static_cast<i32>(icn[k]);
    }
    return true;
}

bool same_pattern(const TripletMap& map, i64 nz, const i64* irn, const i64* icn) {
    if (nz != map.nz) return false;
    const i32* mi = map.irn.data();
    const i32* mj = map.icn.data();
    i64 bad = 0;
    static thread_local ForkTuner tune;
    const bool par = tune.start(nz, fork_words);
#pragma omp parallel for schedule(static) reduction(+ : bad) if (par)
    for (i64 k = 0; k < nz; ++k) bad += (irn[k] != mi[k]) | (icn[k] != mj[k]);
    tune.stop();
    return bad == 0;
}

void fill_values(const TripletMap& map, const double* co, BlockCsr& a) {
    double* v = a.val.data();
    const i64 nvals = static_cast<i64>(a.val.size());
    const i32* src = map.src.data();
    static thread_local ForkTuner tune[2];
    if (map.one_to_one) {
        const bool par = tune[0].start(nvals, fork_words);
#pragma omp parallel for schedule(static) if (par)
        for (i64 s = 0; s < nvals; ++s) v[s] = co[src[s]];
        tune[0].stop();
        return;
    }
    const i32* sp = map.slot_ptr.data();
    const bool par = tune[1].start(nvals, fork_words);
#pragma omp parallel for schedule(static) if (par)
    for (i64 s = 0; s < nvals; ++s) {
        double t = 0.0;
        for (i32 q = sp[s]; q < sp[s + 1]; ++q) t += co[src[q]];
        v[s] = t;
    }
    tune[1].stop();
}

void ilu_symbolic(const BlockCsr& a, BlockIlu& m) {
    const i32 nb = a.nb;
    const std::size_t bb = static_cast<std::size_t>(a.b * a.b);
    m.b = a.b;
    m.nb = nb;
    levels(a, true, m.lo_ptr, m.lo_runs, m.lo_rows);
    levels(a, false, m.up_ptr, m.up_runs, m.up_rows);
    m.lrow.assign(static_cast<std::size_t>(nb), 0);
    m.urow.assign(static_cast<std::size_t>(nb), 0);
    m.lslot.assign(static_cast<std::size_t>(nb), 0);
    m.uslot.assign(static_cast<std::size_t>(nb), 0);
    m.lptr.assign(static_cast<std::size_t>(nb) + 1, 0);
    m.uptr.assign(static_cast<std::size_t>(nb) + 1, 0);
    for (i32 q = 0; q < nb; ++q) {
        const auto sq = static_cast<std::size_t>(q);
        m.lrow[sq] = q;
        m.urow[sq] = nb - 1 - q;
        const auto li = static_cast<std::size_t>(m.lrow[sq]), ui = static_cast<std::size_t>(m.urow[sq]);
        m.lslot[li] = q;
        m.uslot[ui] = q;
        m.lptr[sq + 1] = m.lptr[sq] + (a.diag[li] - a.rowptr[li]);
        m.uptr[sq + 1] = m.uptr[sq] + (a.rowptr[ui + 1] - a.diag[ui]);
    }
    m.lcol.resize(static_cast<std::size_t>(m.lptr.back()));
    m.ucol.resize(static_cast<std::size_t>(m.uptr.back()));
    for (i32 i = 0; i < nb; ++i) {
        const auto si = static_cast<std::size_t>(i);
        const i32 l0 = m.lptr[static_cast<std::size_t>(m.lslot[si])];
        for (i32 p = a.rowptr[si]; p < a.diag[si]; ++p)
            m.lcol[static_cast<std::size_t>(l0 + (p - a.rowptr[si]))] = a.col[static_cast<std::size_t>(p)];
        const i32 u0 = m.uptr[static_cast<std::size_t>(m.uslot[si])];
        for (i32 p = a.diag[si]; p < a.rowptr[si + 1]; ++p)
            m.ucol[static_cast<std::size_t>(u0 + (p - a.diag[si]))] = a.col[static_cast<std::size_t>(p)];
    }
    m.lval.assign(m.lcol.size() * bb, 0.0);
    m.uval.assign(m.ucol.size() * bb, 0.0);
    plan_sweeps(a, m);
    m.symbolic = true;
}

void ilu_numeric(const BlockCsr& a, BlockIlu& m) {
    if (m.plan_team != omp_get_max_threads()) plan_sweeps(a, m);
    dispatch<Num>(a.b, a, m);
}
void block_mv(const BlockCsr& a, const double* x, double* y) { dispatch<Mv>(a.b, a, x, y); }
void block_mtv(const BlockCsr& a, const double* x, double* y) { dispatch<Mtv>(a.b, a, x, y); }
void block_solve(const BlockCsr& a, const BlockIlu& m, const double* b, double* x) { dispatch<Sol>(a.b, a, m, b, x); }
void block_solve_t(const BlockCsr& a, const BlockIlu& m, const double* b, double* x) { dispatch<SolT>(a.b, a, m, b, x); }

double ForkTuner::rate(int way) const {
    const double* s = per_item_[way];
    if (calls_[way] >= 3) return std::max(std::min(s[0], s[1]), std::min(std::max(s[0], s[1]), s[2]));
    return calls_[way] == 2 ? std::min(s[0], s[1]) : s[0];
}

double ForkTuner::best(int way) const {
    const i64 k = std::min<i64>(calls_[way], 3);
    double b = per_item_[way][0];
    for (i64 q = 1; q < k; ++q) b = std::min(b, per_item_[way][q]);
    return b;
}

int ForkTuner::choose(i64 count) {
    if (calls_[0] == 0) return 0;
    if (!warm_ || calls_[1] < 2) return 1;
    const int m = rate(1) < rate(0) ? 1 : 0;
    if (m != chosen_) {   // a new choice: the other way is timed again soon
        chosen_ = m;
        backoff_ = 1.0;
        spent_ = 0.0;
    }
    if (spent_ >= RETIME_AFTER * backoff_ * best(1 - m) * static_cast<double>(count)) {
        spent_ = 0.0;
        backoff_ = std::min(2.0 * backoff_, MAX_BACKOFF);
        return 1 - m;
    }
    return m;
}

void ForkTuner::record(int way, i64 count, double seconds) {
    spent_ += seconds;
    if (way == 1 && !warm_) {   // the team's first call: its threads may have been asleep
        warm_ = true;
        return;
    }
    per_item_[way][calls_[way] % 3] = seconds / static_cast<double>(std::max<i64>(count, 1));
    ++calls_[way];
}

bool ForkTuner::start(i64 count, i64 threshold) {
    mode_ = -1;
    if (!forks(count, threshold)) return false;
    if (fork_policy == ForkPolicy::always) return true;
    mode_ = choose(count);
    count_ = count;
    t0_ = omp_get_wtime();
    return mode_ == 1;
}

void ForkTuner::stop() {
    if (mode_ < 0) return;
    record(mode_, count_, omp_get_wtime() - t0_);
    mode_ = -1;
}

namespace {

// The inner product of one chunk in eight interleaved partial sums (word i of
// the chunk goes to sum i mod 8), added pairwise at the end: one long chain of
// dependent additions would leave the loop waiting on the adder instead of
// the memory, and the order still depends only on the chunk, never on the
// thread count.
inline double chunk_dot(const double* __restrict a, const double* __restrict b, i64 i0, i64 i1) {
    double s[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    i64 i = i0;
    for (; i + 8 <= i1; i += 8)
        for (int k = 0; k < 8; ++k) s[k] += a[i + k] * b[i + k];
    for (int k = 0; i < i1; ++i, ++k) s[k] += a[i] * b[i];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

}  // namespace

double chunked_dot(i64 n, const double* __restrict a, const double* __restrict b) {
    if (n <= DOT_CHUNK) return chunk_dot(a, b, 0, n);
    const i64 nc = (n + DOT_CHUNK - 1) / DOT_CHUNK;
    constexpr i64 LOCAL = 256;
    double local[LOCAL];
    std::vector<double> heap;
    double* part = local;
    if (nc > LOCAL) {
        heap.resize(static_cast<std::size_t>(nc));
        part = heap.data();
    }
    static thread_local ForkTuner tune;
    const bool par = tune.start(n, fork_words);
#pragma omp parallel for schedule(static) if (par)
    for (i64 c = 0; c < nc; ++c) {
        const i64 i0 = c * DOT_CHUNK;
        part[c] = chunk_dot(a, b, i0, std::min(n, i0 + DOT_CHUNK));
    }
    tune.stop();
    double s = 0.0;
    for (i64 c = 0; c < nc; ++c) s += part[c];
    return s;
}

}  // namespace kx::solvers
