#include "solvers/block_matrix.hpp"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx::solvers {

namespace {

// Words per partial sum of an inner product.
constexpr i64 DOT_CHUNK = 4096;

bool forks(i64 count, i64 threshold) { return count >= threshold && omp_get_max_threads() > 1 && !omp_in_parallel(); }

// A site times the way it does not take again once the way it takes has
// cost this many times what the other way cost when last timed, so that
// timing a slow way adds at most a few per cent.
constexpr double RETIME_AFTER = 20.0;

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

// Runs f(row) over the rows of every level in turn; rows of one level are
// independent. On one thread the rows go in natural order (`forward`), which
// respects every dependency and gives the same arithmetic.
template <class F>
void sweep(i32 nb, bool forward, const std::vector<i32>& ptr, const std::vector<i32>& rows, F f) {
    // a level costs a barrier: fork only when levels hold enough rows per thread
    const i64 nlev = static_cast<i64>(ptr.size()) - 1;
    const bool wide = nlev > 0 && nb / nlev >= sweep_rows_per_thread * omp_get_max_threads();
    static thread_local ForkTuner tune[2];
    ForkTuner& t = tune[forward ? 0 : 1];
    if (!wide || !t.start(nb, fork_rows, nlev)) {
        if (forward)
            for (i32 i = 0; i < nb; ++i) f(i);
        else
            for (i32 i = nb - 1; i >= 0; --i) f(i);
        t.stop();
        return;
    }
#pragma omp parallel
    for (i64 l = 0; l < nlev; ++l) {
#pragma omp for schedule(static)
        for (i32 k = ptr[static_cast<std::size_t>(l)]; k < ptr[static_cast<std::size_t>(l + 1)]; ++k)
            f(rows[static_cast<std::size_t>(k)]);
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
    double* lv = m.lval.data();
    double* uv = m.uval.data();
    auto ustart = [&](i32 i) { return up[nb - 1 - i]; };
    rows_for(nb, [&](i32 i) {
        const i64 nl = dg[i] - rp[i], nu = rp[i + 1] - dg[i];
        for (i64 t = 0; t < nl * BB; ++t) lv[static_cast<i64>(lp[i]) * BB + t] = av[static_cast<i64>(rp[i]) * BB + t];
        for (i64 t = 0; t < nu * BB; ++t) uv[static_cast<i64>(ustart(i)) * BB + t] = av[static_cast<i64>(dg[i]) * BB + t];
    });
    sweep(nb, true, m.lo_ptr, m.lo_rows, [&](i32 i) {
        const i32 l0 = lp[i], l1 = lp[i + 1], u0 = ustart(i), u1 = u0 + (rp[i + 1] - dg[i]);
        for (i32 p = l0; p < l1; ++p) {
            const i32 k = lc[p];
            const i32 k0 = ustart(k), k1 = k0 + (rp[k + 1] - dg[k]);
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
    const double* __restrict lv = m.lval.data();
    const double* __restrict uv = m.uval.data();
    sweep(nb, true, m.lo_ptr, m.lo_rows, [=](i32 i) {
        double s[B];
        for (int r = 0; r < B; ++r) s[r] = b[static_cast<i64>(i) * B + r];
        for (i32 p = lp[i]; p < lp[i + 1]; ++p) mat_vec_sub<B>(lv + static_cast<i64>(p) * BB, x + static_cast<i64>(lc[p]) * B, s);
        for (int r = 0; r < B; ++r) x[static_cast<i64>(i) * B + r] = s[r];
    });
    // the upper factor is stored last row first, so this sweep reads it forwards
    sweep(nb, false, m.up_ptr, m.up_rows, [=](i32 i) {
        const i32 u0 = up[nb - 1 - i], u1 = up[nb - i];
        double s[B];
        for (int r = 0; r < B; ++r) s[r] = x[static_cast<i64>(i) * B + r];
        for (i32 p = u0 + 1; p < u1; ++p) mat_vec_sub<B>(uv + static_cast<i64>(p) * BB, x + static_cast<i64>(uc[p]) * B, s);
        double y[B] = {};
        mat_vec_add<B>(uv + static_cast<i64>(u0) * BB, s, y);
        for (int r = 0; r < B; ++r) x[static_cast<i64>(i) * B + r] = y[r];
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
        const i32 u0 = m.uptr[static_cast<std::size_t>(nb - 1 - i)], u1 = m.uptr[static_cast<std::size_t>(nb - i)];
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
        for (i32 p = m.lptr[static_cast<std::size_t>(i)]; p < m.lptr[static_cast<std::size_t>(i) + 1]; ++p)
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

// Level of every row: one more than the highest level it depends on.
void levels(const BlockCsr& a, bool lower, std::vector<i32>& ptr, std::vector<i32>& rows) {
    const i32 nb = a.nb;
    std::vector<i32> lev(static_cast<std::size_t>(nb), 0);
    i32 top = 0;
    auto visit = [&](i32 i) {
        i32 l = 0;
        const i32 b0 = lower ? a.rowptr[static_cast<std::size_t>(i)] : a.diag[static_cast<std::size_t>(i)] + 1;
        const i32 b1 = lower ? a.diag[static_cast<std::size_t>(i)] : a.rowptr[static_cast<std::size_t>(i) + 1];
        for (i32 p = b0; p < b1; ++p) l = std::max(l, lev[static_cast<std::size_t>(a.col[static_cast<std::size_t>(p)])] + 1);
        lev[static_cast<std::size_t>(i)] = l;
        top = std::max(top, l);
    };
    if (lower)
        for (i32 i = 0; i < nb; ++i) visit(i);
    else
        for (i32 i = nb - 1; i >= 0; --i) visit(i);
    ptr.assign(static_cast<std::size_t>(top) + 2, 0);
    for (i32 i = 0; i < nb; ++i) ++ptr[static_cast<std::size_t>(lev[static_cast<std::size_t>(i)]) + 1];
    for (std::size_t l = 1; l < ptr.size(); ++l) ptr[l] += ptr[l - 1];
    rows.assign(static_cast<std::size_t>(nb), 0);
    std::vector<i32> fill(ptr.begin(), ptr.end() - 1);
    for (i32 i = 0; i < nb; ++i) rows[static_cast<std::size_t>(fill[static_cast<std::size_t>(lev[static_cast<std::size_t>(i)])]++)] = i;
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
    m.lptr.assign(static_cast<std::size_t>(nb) + 1, 0);
    m.uptr.assign(static_cast<std::size_t>(nb) + 1, 0);
    for (i32 i = 0; i < nb; ++i) {
        const auto si = static_cast<std::size_t>(i);
        m.lptr[si + 1] = m.lptr[si] + (a.diag[si] - a.rowptr[si]);
    }
    for (i32 ri = 0; ri < nb; ++ri) {
        const auto i = static_cast<std::size_t>(nb - 1 - ri);
        m.uptr[static_cast<std::size_t>(ri) + 1] = m.uptr[static_cast<std::size_t>(ri)] + (a.rowptr[i + 1] - a.diag[i]);
    }
    m.lcol.resize(static_cast<std::size_t>(m.lptr.back()));
    m.ucol.resize(static_cast<std::size_t>(m.uptr.back()));
    for (i32 i = 0; i < nb; ++i) {
        const auto si = static_cast<std::size_t>(i);
        for (i32 p = a.rowptr[si]; p < a.diag[si]; ++p)
            m.lcol[static_cast<std::size_t>(m.lptr[si] + (p - a.rowptr[si]))] = a.col[static_cast<std::size_t>(p)];
        const i32 u0 = m.uptr[static_cast<std::size_t>(nb - 1 - i)];
        for (i32 p = a.diag[si]; p < a.rowptr[si + 1]; ++p)
            m.ucol[static_cast<std::size_t>(u0 + (p - a.diag[si]))] = a.col[static_cast<std::size_t>(p)];
    }
    m.lval.assign(m.lcol.size() * bb, 0.0);
    m.uval.assign(m.ucol.size() * bb, 0.0);
    levels(a, true, m.lo_ptr, m.lo_rows);
    levels(a, false, m.up_ptr, m.up_rows);
    m.symbolic = true;
}

void ilu_numeric(const BlockCsr& a, BlockIlu& m) { dispatch<Num>(a.b, a, m); }
void block_mv(const BlockCsr& a, const double* x, double* y) { dispatch<Mv>(a.b, a, x, y); }
void block_mtv(const BlockCsr& a, const double* x, double* y) { dispatch<Mtv>(a.b, a, x, y); }
void block_solve(const BlockCsr& a, const BlockIlu& m, const double* b, double* x) { dispatch<Sol>(a.b, a, m, b, x); }
void block_solve_t(const BlockCsr& a, const BlockIlu& m, const double* b, double* x) { dispatch<SolT>(a.b, a, m, b, x); }

namespace {
// Seconds a barrier of the team takes now: a few empty barriers, timed.
double barrier_seconds() {
    constexpr int K = 4;
    const double t0 = omp_get_wtime();
#pragma omp parallel
    for (int k = 0; k < K; ++k) {
#pragma omp barrier
    }
    return (omp_get_wtime() - t0) / (K + 1);
}
}  // namespace

bool ForkTuner::start(i64 count, i64 threshold, i64 barriers) {
    mode_ = -1;
    if (!forks(count, threshold)) return false;
    if (fork_policy == ForkPolicy::always) return true;
    int m;
    if (rate_[0] == 0.0) m = 0;
    else if (rate_[1] == 0.0) m = 1;
    else {
        m = rate_[1] < rate_[0] ? 1 : 0;
        if (spent_ >= RETIME_AFTER * rate_[1 - m] * static_cast<double>(count)) {
            m = 1 - m;
            spent_ = 0.0;
        }
    }
    // Before timing the team on a loop of many barriers (a level sweep), the
    // barriers alone are timed: when they would cost more than the loop on one
    // thread, that bound stands for the team's time and the loop stays serial.
    if (m == 1 && barriers > 1 && rate_[0] > 0.0) {
        const double bound = static_cast<double>(barriers) * barrier_seconds() / static_cast<double>(count);
        if (bound >= rate_[0]) {
            rate_[1] = std::max(rate_[1], bound);
            m = 0;
        }
    }
    mode_ = m;
    count_ = count;
    t0_ = omp_get_wtime();
    return m == 1;
}

void ForkTuner::stop() {
    if (mode_ < 0) return;
    const double dt = omp_get_wtime() - t0_, r = dt / static_cast<double>(count_);
    double& x = rate_[mode_];
    x = x == 0.0 ? r : 0.75 * x + 0.25 * r;
    spent_ += dt;
    mode_ = -1;
}

double chunked_dot(i64 n, const double* __restrict a, const double* __restrict b) {
    if (n <= DOT_CHUNK) {
        double s = 0.0;
        for (i64 i = 0; i < n; ++i) s += a[i] * b[i];
        return s;
    }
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
        const i64 i0 = c * DOT_CHUNK, i1 = std::min(n, i0 + DOT_CHUNK);
        double s = 0.0;
        for (i64 i = i0; i < i1; ++i) s += a[i] * b[i];
        part[c] = s;
    }
    tune.stop();
    double s = 0.0;
    for (i64 c = 0; c < nc; ++c) s += part[c];
    return s;
}

}  // namespace kx::solvers
