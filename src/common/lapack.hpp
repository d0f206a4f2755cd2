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
inline std::int64_t dgesv(std::int64_t n, double* a, std::int64_t lda, int* ipiv, double* b) {
    const int nn = static_cast<int>(n), ld = static_cast<int>(lda), nrhs = 1;
    int info = 0;
    dgesv_(&nn, &nrhs, a, &ld, ipiv, b, &nn, &info);
    return info;
}

}  // namespace kx
