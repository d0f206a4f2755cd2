#pragma once
// Test systems as coordinate triplets and the dense LAPACK reference solve.
#include <cmath>
#include <random>
#include <vector>

#include "common/array.hpp"
#include "solvers/lapack.hpp"

namespace kxtest {

using kx::i64;

struct Triplets {
    i64 n = 0;
    std::vector<i64> irn, icn;
    std::vector<double> co;
    void add(i64 i, i64 j, double v) {
        irn.push_back(i);
        icn.push_back(j);
        co.push_back(v);
    }
    i64 nz() const { return static_cast<i64>(co.size()); }
    // The arrays as the drivers need them: ICN with room for N+2 column starts.
    std::vector<i64> icn_padded() const {
        std::vector<i64> c = icn;
        if (static_cast<i64>(c.size()) < n + 2) c.resize(static_cast<std::size_t>(n + 2), 0);
        return c;
    }
};

inline std::vector<double> dense(const Triplets& t) {
    std::vector<double> a(static_cast<std::size_t>(t.n * t.n), 0.0);
    for (std::size_t k = 0; k < t.co.size(); ++k)
        a[static_cast<std::size_t>((t.icn[k] - 1) * t.n + (t.irn[k] - 1))] += t.co[k];
    return a;
}

inline std::vector<double> matvec(const Triplets& t, const std::vector<double>& x) {
    std::vector<double> y(static_cast<std::size_t>(t.n), 0.0);
    for (std::size_t k = 0; k < t.co.size(); ++k)
        y[static_cast<std::size_t>(t.irn[k] - 1)] += t.co[k] * x[static_cast<std::size_t>(t.icn[k] - 1)];
    return y;
}

// Dense LU solve by LAPACK dgesv; returns false when the matrix is singular.
inline bool dgesv_solve(const Triplets& t, const std::vector<double>& b, std::vector<double>& x) {
    std::vector<double> a = dense(t);
    x = b;
    int n = static_cast<int>(t.n), nrhs = 1, info = 0;
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    dgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), x.data(), &n, &info);
    return info == 0;
}

inline double rel_diff(const std::vector<double>& a, const std::vector<double>& b) {
    double num = 0.0, den = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        num += (a[i] - b[i]) * (a[i] - b[i]);
        den += b[i] * b[i];
    }
    return std::sqrt(num / den);
}

// -u'' = f on n interior points, Dirichlet ends: tridiagonal (-1, 2, -1).
inline Triplets poisson1d(i64 n) {
    Triplets t;
    t.n = n;
    for (i64 i = 1; i <= n; ++i) {
        t.add(i, i, 2.0);
        if (i > 1) t.add(i, i - 1, -1.0);
        if (i < n) t.add(i, i + 1, -1.0);
    }
    return t;
}

// Upwind convection-diffusion on an nx x ny grid: non-symmetric, an M-matrix.
inline Triplets convdiff2d(i64 nx, i64 ny, double pe) {
    Triplets t;
    t.n = nx * ny;
    auto id = [&](i64 i, i64 j) { return (j - 1) * nx + i; };
    for (i64 j = 1; j <= ny; ++j)
        for (i64 i = 1; i <= nx; ++i) {
            const i64 k = id(i, j);
            t.add(k, k, 4.0 + pe);
            if (i > 1) t.add(k, id(i - 1, j), -1.0 - pe);
            if (i < nx) t.add(k, id(i + 1, j), -1.0);
            if (j > 1) t.add(k, id(i, j - 1), -1.0);
            if (j < ny) t.add(k, id(i, j + 1), -1.0);
        }
    return t;
}

// A flow-like block system: NEQ equations per element of an nx x ny x nz
// grid (7-point stencil), the diagonal blocks of all elements first, then the
// two off-diagonal blocks of every connection. With `zero_every` > 0, every
// such element gets an exact zero on the diagonal of its last equation,
// coupled to its first equation so that the block stays non-singular.
struct BlockSystem {
    Triplets t;
    i64 neq = 0, nel = 0;
    std::vector<i64> c1, c2;   // connections
    std::vector<double> b;
};

inline BlockSystem block_system(i64 nx, i64 ny, i64 nz, i64 neq, i64 zero_every, unsigned seed = 7) {
    BlockSystem s;
    s.neq = neq;
    s.nel = nx * ny * nz;
    s.t.n = neq * s.nel;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    auto id = [&](i64 i, i64 j, i64 k) { return ((k - 1) * ny + (j - 1)) * nx + i; };
    for (i64 e = 1; e <= s.nel; ++e) {
        const bool zero = zero_every > 0 && e % zero_every == 0;
        for (i64 r = 1; r <= neq; ++r)
            for (i64 c = 1; c <= neq; ++c) {
                double v = 0.4 * u(gen);
                if (r == c) v = 12.0 + u(gen);
                if (zero && neq > 1) {
                    if (r == neq && c == neq) v = 0.0;
                    if (r == neq && c == 1) v = -6.0;
                    if (r == 1 && c == neq) v = 5.0;
                }
                s.t.add((e - 1) * neq + r, (e - 1) * neq + c, v);
            }
    }
    auto connect = [&](i64 a, i64 b2) {
        s.c1.push_back(a);
        s.c2.push_back(b2);
        for (int side = 0; side < 2; ++side) {
            const i64 ei = side == 0 ? a : b2, ej = side == 0 ? b2 : a;
            for (i64 r = 1; r <= neq; ++r)
                for (i64 c = 1; c <= neq; ++c) {
                    // non-symmetric: upstream coupling stronger in one direction
                    double v = 0.3 * u(gen);
                    if (r == c) v = side == 0 ? -1.5 : -0.5;
                    s.t.add((ei - 1) * neq + r, (ej - 1) * neq + c, v);
                }
        }
    };
    for (i64 k = 1; k <= nz; ++k)
        for (i64 j = 1; j <= ny; ++j)
            for (i64 i = 1; i <= nx; ++i) {
                if (i < nx) connect(id(i, j, k), id(i + 1, j, k));
                if (j < ny) connect(id(i, j, k), id(i, j + 1, k));
                if (k < nz) connect(id(i, j, k), id(i, j, k + 1));
            }
    s.b.resize(static_cast<std::size_t>(s.t.n));
    for (auto& v : s.b) v = u(gen);
    return s;
}

}  // namespace kxtest
