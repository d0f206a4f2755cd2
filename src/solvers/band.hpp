#pragma once
// Banded direct solver: triplets scattered into LAPACK general band storage,
// LU with partial pivoting (dgbtrf) and the solve (dgbtrs).
#include "common/run.hpp"

namespace kx::solvers {

struct Band {
    i64 n = 0, ml = 0, mu = 0, lda = 0;
};

// Lower and upper bandwidths of the triplets, LDA = 2 ML + MU + 1.
Band band_of(i64 n, i64 nz, const i64* irn, const i64* icn);
// True when every triplet lies inside the band.
bool band_holds(const Band& bd, i64 nz, const i64* irn, const i64* icn);

// Scatters the triplets into ab (lda x n, zeroed here), factorises and, when
// the factorisation succeeds, overwrites b (leading dimension ldb) with the
// solution. info is LAPACK's: > 0 names the first zero pivot U(info, info).
// factor_seconds and solve_seconds receive the wall times of the two steps.
void luband(i64 n, i64 nz, const i64* irn, const i64* icn, const double* co, i64 ml, i64 mu, i64 lda,
            double* ab, i64 ldb, double* b, int* ipiv, i64& info, double* factor_seconds = nullptr,
            double* solve_seconds = nullptr);

// The flow's band solve on l1, l2, l3 and p4 (the band set up on the first
// call and widened when a later matrix needs it); stops the run when the band
// does not fit the work array or the factor is singular.
void band_solve_flow(Run& r);

// The same solve for any system (the transport): the band is taken from this
// matrix, the work array sized to it; b is overwritten by the solution.
void luband(Run& r, i64 n, i64 nz, const i64* irn, const i64* icn, const double* co, double* b);

}  // namespace kx::solvers
