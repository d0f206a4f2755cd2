#pragma once
// Preconditioned iterative solvers of sparse non-symmetric systems given as
// coordinate triplets: BiCG (dslubc), CGS (dslucs), GMRES (dslugm) and
// BiCGSTAB (dlustb), each an ILU(0) driver around its iteration kernel.
// The drivers convert IRN/ICN/CO in place to column format. `iunit` receives
// the iteration log when it is not null.
#include <iosfwd>

#include "solvers/column_storage.hpp"

namespace kx::solvers {

// Real words each kernel needs after the ILU(0) factors.
inline i64 bcg_real_need(i64 n) { return 7 * n; }
inline i64 gmres_real_need(i64 n, i64 nkryl) { return n * (nkryl + 6) + nkryl * (nkryl + 3) + 1; }

void dslubc(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, double& tol,
            i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit, double* rwork,
            i64 lrwork, i64* iwork, i64 liwork);
void dslucs(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, double& tol,
            i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit, double* rwork,
            i64 lrwork, i64* iwork, i64 liwork);
void dlustb(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, double& tol,
            i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit, double* rwork,
            i64 lrwork, i64* iwork, i64 liwork);
void dslugm(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, i64 nkryl,
            double& tol, i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit,
            double* rwork, i64 lrwork, i64* iwork, i64 liwork);

// Kernels on given operations; vectors of length n each.
void dbcg(i64 n, const double* b, double* x, const Operator& op, double& tol, i64 itmax, i64& iter,
          double& err, i64& ierr, std::ostream* iunit, double* r, double* z, double* p, double* rd,
          double* zd, double* pd);
void dcgs(i64 n, const double* b, double* x, const Operator& op, double& tol, i64 itmax, i64& iter,
          double& err, i64& ierr, std::ostream* iunit, double* r, double* r0, double* p, double* q,
          double* u, double* w1, double* w2);
// restart_shadow: start afresh from the current iterate when the shadow
// residual has become orthogonal to the residual or to A M^-1 p (the flow solve).
void dcgstb(i64 n, const double* b, double* x, const Operator& op, double& tol, i64 itmax, i64& iter,
            double& err, i64& ierr, std::ostream* iunit, double* r, double* rhat, double* p,
            double* s, double* t, double* v, double* phat, bool restart_shadow = false);

// GMRES restart loop. ctrl points at integer work word 11 (ctrl[0] = word 11,
// ... ctrl[6] = word 17); sb and sx are the right-hand-side and solution
// scaling vectors (read only with a scaling option).
void dgmres(i64 n, const double* b, double* x, const Operator& op, double& tol, i64& iter,
            double& err, i64& ierr, std::ostream* iunit, const double* sb, const double* sx,
            double* seg, i64 lseg, i64* ctrl);

// GMRES helpers on the Hessenberg matrix h (leading dimension ldh, 1-based
// columns) and the rotations q (c_k at q[2k-2], s_k at q[2k-1]).
double dorth(double* u, const double* v, double* h, i64 n, i64 l, i64 ldh, i64 depth);
void dheqr(double* h, i64 ldh, i64 size, double* q, i64& info, i64 job);
void dhels(const double* h, i64 ldh, i64 l, const double* q, double* y);

}  // namespace kx::solvers
