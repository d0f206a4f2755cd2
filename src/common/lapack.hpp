#pragma once
// The LAPACK routines the system calls (Fortran calling convention, the
// 32-bit integers of the reference interface, hidden string-length
// arguments), and the dense-solve wrapper that hands back LAPACK's status.
#include <cstddef>
#include <cstdint>

extern "C" {
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab,
             int* ipiv, int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb, int* info,
             std::size_t trans_len);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b,
            const int* ldb, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t trans_len);
}

namespace kx {

// Solves A x = b for one right-hand side by LU factorisation with partial
// pivoting. `a` (column-major, leading dimension lda >= n) is overwritten by
// its factors and `b` by the solution. Returns LAPACK's INFO: 0 solved,
// k > 0 the factor U(k,k) is exactly zero (singular; b is not a solution),
// k < 0 argument k was illegal.
//
// Systems of up to kSmallDense unknowns (every block system of the chemistry)
// are solved here, by the unblocked algorithm: the library's blocked routine
// spends more on its set-up, vector kernels and a work allocation per call
// than on the arithmetic of such a system, and the allocation is made from
// every thread of the chemistry loop at once.
inline constexpr std::int64_t kSmallDense = 64;

inline std::int64_t dgesv(std::int64_t n, double* a, std::int64_t lda, int* ipiv, double* b) {
    if (n > kSmallDense) {
        const int nn = static_cast<int>(n), ld = static_cast<int>(lda), nrhs = 1;
        int info = 0;
        dgesv_(&nn, &nrhs, a, &ld, ipiv, b, &nn, &info);
        return info;
    }
    auto at = [a, lda](std::int64_t i, std::int64_t j) -> double& { return a[i + j * lda]; };
    for (std::int64_t k = 0; k < n; ++k) {
        // the pivot: the first entry of largest magnitude on or below the diagonal
        std::int64_t p = k;
        double big = at(k, k) < 0.0 ? -at(k, k) : at(k, k);
        for (std::int64_t i = k + 1; i < n; ++i) {
            const double v = at(i, k) < 0.0 ? -at(i, k) : at(i, k);
            if (v > big) {
                big = v;
                p = i;
            }
        }
        ipiv[k] = static_cast<int>(p + 1);
        if (at(p, k) == 0.0) return k + 1;
        if (p != k)
            for (std::int64_t j = 0; j < n; ++j) {
                const double t = at(k, j);
                at(k, j) = at(p, j);
                at(p, j) = t;
            }
        const double d = at(k, k);
        for (std::int64_t i = k + 1; i < n; ++i) at(i, k) /= d;
        for (std::int64_t j = k + 1; j < n; ++j) {
            const double f = at(k, j);
            if (f == 0.0) continue;
            for (std::int64_t i = k + 1; i < n; ++i) at(i, j) -= at(i, k) * f;
        }
    }
    for (std::int64_t k = 0; k < n; ++k) {
        const std::int64_t p = ipiv[k] - 1;
        if (p != k) {
            const double t = b[k];
            b[k] = b[p];
            b[p] = t;
        }
    }
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = j + 1; i < n; ++i) b[i] -= at(i, j) * b[j];
    for (std::int64_t j = n - 1; j >= 0; --j) {
        b[j] /= at(j, j);
        for (std::int64_t i = 0; i < j; ++i) b[i] -= at(i, j) * b[j];
    }
    return 0;
}

}  // namespace kx
