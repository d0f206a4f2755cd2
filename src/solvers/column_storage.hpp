#pragma once
// Compressed column storage of a sparse matrix converted in place from
// coordinate triplets, its ILU(0) factorisation in LDU form, the
// preconditioner solves and the products, and the frame that the iterative
// drivers share. All index arrays hold 1-based indices; pointers address the
// first word of each array.
#include <iosfwd>

#include "common/array.hpp"

namespace kx::solvers {

// Machine constant of the iteration kernels and the values derived from it.
inline constexpr double R1MACH3 = 1.1101827117665e-30;
inline constexpr double TOL_FLOOR = 500.0 * R1MACH3;          // 5.5509135588325e-28
inline constexpr double ERR_WORK_SHORT = 1.79769313486231e+308;
inline double breakdown_threshold() {
    volatile double m = R1MACH3;   // computed at run time
    return m * m;
}

// Sorts ix[0..n) ascending (kflag 1) or descending (kflag -1), permuting iy and z alike.
void qs2i1d(i64* ix, i64* iy, double* z, i64 n, i64 kflag, std::ostream* iunit);

// Converts triplets to column format in place (icn needs max(nz, n+2) words).
void ds2y(i64 n, i64 nz, i64* irn, i64* icn, double* co, i64 isym, std::ostream* iunit);

// ILU(0) of a column-format matrix.
void dsilus(i64 n, i64 nz, const i64* irn, const i64* icn, const double* co, i64 isym, i64 nl,
            i64* il, i64* jl, double* l, double* dinv, i64 nu, i64* iu, i64* ju, double* u, i64* nrow,
            i64* ncol);

// Views of the ILU(0) factors through the position words 1..7 of iwork.
struct IluFactors {
    i64 n;
    const i64 *il, *jl, *iu, *ju;
    const double *l, *dinv, *u;
    static IluFactors from_work(i64 n, const double* rwork, const i64* iwork);
};

// x = M^-1 b and x = M^-T b (b and x distinct).
void dslui(i64 n, const double* b, double* x, const double* rwork, const i64* iwork);
void dsluti(i64 n, const double* b, double* x, const double* rwork, const i64* iwork);
void ilu_solve(const IluFactors& f, const double* b, double* x);
void ilu_solve_t(const IluFactors& f, const double* b, double* x);

// y = A x and y = A^T x on the column format.
void dsmv(i64 n, const double* x, double* y, i64 nz, const i64* irn, const i64* icn, const double* co);
void dsmtv(i64 n, const double* x, double* y, i64 nz, const i64* irn, const i64* icn, const double* co);

// Work-length check.
void dchkw(const char* name, i64 lociw, i64 leniw, i64 locw, i64 lenw, i64& ierr, i64& iter,
           double& err);

// The operations the iteration kernels run on.
struct Operator {
    virtual ~Operator() = default;
    virtual void mv(const double* x, double* y) const = 0;        // y = A x
    virtual void mtv(const double* x, double* y) const = 0;       // y = A^T x
    virtual void solve(const double* b, double* x) const = 0;     // x = M^-1 b
    virtual void solve_t(const double* b, double* x) const = 0;   // x = M^-T b
};

// The column-format matrix with its ILU(0) factors.
struct IluOperator final : Operator {
    i64 n, nz;
    const i64 *irn, *icn;
    const double* co;
    IluFactors f;
    void mv(const double* x, double* y) const override { dsmv(n, x, y, nz, irn, icn, co); }
    void mtv(const double* x, double* y) const override { dsmtv(n, x, y, nz, irn, icn, co); }
    void solve(const double* b, double* x) const override { ilu_solve(f, b, x); }
    void solve_t(const double* b, double* x) const override { ilu_solve_t(f, b, x); }
};

// Steps 2 to 7 of the driver frame: conversion, counts, layout, length checks,
// position words and factorisation. `p` is the first integer position of the
// factor segment, `real_need` the real words the kernel needs after the factors.
// Returns false (with IERR 1, ITER 0, ERR at its error value) when a work array
// is too short. On success locr is the first real word after the factors.
struct FrameResult {
    i64 nl = 0, nu = 0, locr = 0, lociw = 0, locw = 0;
};
bool driver_frame(i64 n, i64 nz, i64* irn, i64* icn, double* co, i64 p, i64 real_need,
                  double* rwork, i64 lrwork, i64* iwork, i64 liwork, i64& iter, double& err,
                  i64& ierr, std::ostream* iunit, FrameResult& fr);

// Counts of strictly lower and upper entries of a column-format matrix.
void count_triangles(i64 n, const i64* irn, const i64* icn, i64& nl, i64& nu);

}  // namespace kx::solvers
