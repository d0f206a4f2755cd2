/*
 * Solves sparse nonsymmetric linear systems with four preconditioned Krylov methods: BiCG, CGS,
 * BiCGSTAB and restarted GMRES. A driver takes the coordinate triplets, lets driver_frame convert
 * and factorise them in the caller's work arrays, wraps the result in an IluOperator and cuts the
 * remaining real words into vectors. The kernel then iterates on x and reaches the matrix only
 * through the Operator calls, so it can run on another storage scheme too. Results come back
 * through iter, err and ierr, with x updated in place from the start guess the caller put there.
 */
#include "solvers/iterative.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include <omp.h>

#include "common/fixed_format.hpp"
#include "solvers/block_matrix.hpp"

namespace kx::solvers {

using namespace std::string_literals;

namespace {

// Element-wise loops of long vectors run in parallel (each word's arithmetic
// is the same on any number of threads); inner products sum fixed chunks.
template <class F>
void each(i64 n, F f) {
    // Every loop body has its own type, so each instantiation keeps its own tuner per thread and
    // learns about one kind of loop. The body may write only words belonging to index i, because
    // iterations run in no fixed order.
    static thread_local ForkTuner tune;
    const bool par = tune.start(n, fork_words);
#pragma omp parallel for schedule(static) if (par)
    for (i64 i = 0; i < n; ++i) f(i);
    tune.stop();
}

double dot(i64 n, const double* a, const double* b) { return chunked_dot(n, a, b); }

// A NaN anywhere in the vector makes the norm NaN, which is how the finite tests on err in the
// kernels notice a spoiled vector.
double nrm2(i64 n, const double* a) { return std::sqrt(dot(n, a, a)); }

// True when the inner product d of two vectors of norms a_nrm and b_nrm is at
// rounding level: the two are orthogonal to working precision.
bool near_orthogonal(double d, double a_nrm, double b_nrm) {
    // The bound scales with both norms: for 1e3 and 1e-2 an inner product up to 1e-11 counts as
    // orthogonal. With a zero vector 0 <= 0 holds, so that counts as well.
    constexpr double cos_min = 1e-12;
    return std::abs(d) <= cos_min * a_nrm * b_nrm;
}

// The two vectors must not overlap, as __restrict promises the compiler; the same holds for axpy.
void copy(i64 n, const double* __restrict a, double* __restrict b) {
    each(n, [=](i64 i) { b[i] = a[i]; });
}

// y = y + a x
void axpy(i64 n, double a, const double* __restrict x, double* __restrict y) {
    each(n, [=](i64 i) { y[i] += a * x[i]; });
}

void scal(i64 n, double a, double* x) {
    each(n, [=](i64 i) { x[i] *= a; });
}

// Writes one listing row, the iteration number and then the values. Only the BiCGSTAB kernel asks
// for the ES form through one_p.
void log_line(std::ostream* o, i64 iter, std::initializer_list<double> vals, bool one_p) {
    std::string s(1, ' ');
    s += fmt::I(iter, 4);
    for (double v : vals) {
        s += ' ';
        s += one_p ? fmt::ES(v, 16, 7) : fmt::E(v, 16, 7);
    }
    *o << s << '\n';
}

// Breakdown tests of a scalar against the threshold, at or below (`le`) or
// strictly below (`lt`) it. A non-finite scalar is a breakdown too: a NaN
// compares false with everything and would otherwise carry the iteration to
// its limit.
bool broken_le(double v, double thr) { return !(std::abs(v) > thr) || !std::isfinite(v); }
bool broken_lt(double v, double thr) { return !(std::abs(v) >= thr) || !std::isfinite(v); }

// Opening of the kernels: ITER 0, IERR 3 for an empty system, a tolerance
// below the floor raised in place with IERR 4. False when there is nothing to do.
bool kernel_start(i64 n, double& tol, i64& iter, i64& ierr) {
    iter = 0;
    if (n < 1) {
        ierr = 3;
        return false;
    }
    ierr = 0;
    // Code 4 is a notice and not a stop: the kernel goes on with the raised tolerance, and 4
    // remains if it converges, while a later breakdown or the limit overwrites it. A tolerance of
    // 0 becomes about 5.55e-28 in the caller's variable.
    if (tol < TOL_FLOOR) {
        tol = TOL_FLOOR;
        ierr = 4;
    }
    return true;
}

// One past the limit separates running out from converging in the last allowed iteration: with
// itmax 50, success in the last one gives 50 and failure gives 51.
void iteration_limit(i64 itmax, i64& iter, i64& ierr) {
    iter = itmax + 1;
    ierr = 2;
}

// The frame of the drivers whose kernels need seven vectors after the
// factors: input check, conversion, layout, length checks and factorisation,
// then the kernel on the ILU(0) operations. An empty system sets IERR 3 (and
// ITER to `iter_if_empty` when that is not negative).
template <class Kernel>
void ilu_driver8(i64 n, i64 nz, i64* irn, i64* icn, double* co, i64& iter, double& err, i64& ierr,
                 std::ostream* iunit, double* rwork, i64 lrwork, i64* iwork, i64 liwork, i64 iter_if_empty,
                 Kernel kernel) {
    // A negative iter_if_empty leaves the caller's iter as it was; err is left alone in either
    // case.
    if (n < 1 || nz < 1) {
        if (iter_if_empty >= 0) iter = iter_if_empty;
        ierr = 3;
        return;
    }
    FrameResult fr;
    // The factor segment starts at integer position 11, behind the position words. From here on
    // irn, icn and co hold the column format, so the caller's triplets are gone.
    if (!driver_frame(n, nz, irn, icn, co, 11, bcg_real_need(n), rwork, lrwork, iwork, liwork, iter,
                      err, ierr, iunit, fr))
        return;
    IluOperator op;
    op.n = n;
    op.nz = nz;
    op.irn = irn;
    op.icn = icn;
    op.co = co;
    op.f = IluFactors::from_work(n, rwork, iwork);
    // Seven consecutive vectors of n words follow the factors. locr is 1-based, hence the -1: with
    // locr 501 and n 100, v[0] starts at rwork + 500 and v[6] at rwork + 1100.
    double* v[7];
    for (int k = 0; k < 7; ++k) v[k] = rwork + (fr.locr - 1) + k * n;
    kernel(static_cast<const Operator&>(op), v);
}

}  // namespace

// ---------------------------------------------------------------- BiCG
void dbcg(i64 n, const double* b, double* x, const Operator& op, double& tol, i64 itmax, i64& iter,
          double& err, i64& ierr, std::ostream* iunit, double* r, double* z, double* p, double* rd,
          double* zd, double* pd) {
    if (!kernel_start(n, tol, iter, ierr)) return;
    // About 1.2e-60, so the tests against it catch scalars that have practically vanished, not
    // merely small ones.
    const double thr = breakdown_threshold();
    op.mv(x, r);
    each(n, [=](i64 i) { r[i] = b[i] - r[i]; });
    // The shadow residual starts as a copy of r and then follows the transposed system. At the top
    // of each iteration z holds M^-1 r and zd holds M^-T rd.
    copy(n, r, rd);
    op.solve(r, z);
    op.solve_t(rd, zd);
    // The estimate is the plain residual norm relative to b. A zero b makes the quotient
    // non-finite, which ends the call with ierr 6 below.
    const double bnrm = nrm2(n, b);
    err = nrm2(n, r) / bnrm;
    if (iunit) {
        *iunit << " Preconditioned BiConjugate Gradient for N, ITOL = " << fmt::I(n, 5) << fmt::I(1, 5)
               << '\n'
               << " ITER   Error Estimate            Alpha             Beta\n";
        log_line(iunit, 0, {err, 0.0, 0.0}, false);
    }
    // This test precedes the finite test without harm, because a NaN estimate compares false and
    // falls through to it.
    if (tol >= err) return;
    if (!std::isfinite(err)) {
        ierr = 6;
        return;
    }
    if (itmax < 1) return iteration_limit(itmax, iter, ierr);
    double rho_prev = 1.0;
    for (i64 k = 1; k <= itmax; ++k) {
        iter = k;
        const double rho = dot(n, z, rd);
        // rho is the numerator of alpha now and the divisor of beta in the next iteration, so it
        // has to be tested before either use.
        if (broken_le(rho, thr)) {
            ierr = 6;
            return;
        }
        double beta = 0.0;
        if (k == 1) {
            copy(n, z, p);
            copy(n, zd, pd);
        } else {
            beta = rho / rho_prev;
            // Both direction vectors use the same beta, which keeps the pair of recurrences
            // biorthogonal.
            each(n, [=](i64 i) {
                p[i] = z[i] + beta * p[i];
                pd[i] = zd[i] + beta * pd[i];
            });
        }
        rho_prev = rho;
        // z is free once p has been formed, so it carries A p until the solve below refills it
        // with the preconditioned residual.
        op.mv(p, z);
        const double sigma = dot(n, pd, z);
        if (broken_le(sigma, thr)) {
            ierr = 6;
            return;
        }
        const double alpha = rho / sigma;
        axpy(n, -alpha, z, r);
        err = nrm2(n, r) / bnrm;
        if (!std::isfinite(err)) {   // x stays the iterate before this iteration
            if (iunit) log_line(iunit, iter, {err, alpha, beta}, false);
            ierr = 6;
            return;
        }
        axpy(n, alpha, p, x);
        // zd likewise serves as scratch for A^T pd before it becomes M^-T rd again.
        op.mtv(pd, zd);
        axpy(n, -alpha, zd, rd);
        op.solve(r, z);
        op.solve_t(rd, zd);
        if (iunit) log_line(iunit, iter, {err, alpha, beta}, false);
        if (tol >= err) return;
    }
    iteration_limit(itmax, iter, ierr);
}

void dslubc(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, double& tol,
            i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit, double* rwork,
            i64 lrwork, i64* iwork, i64 liwork) {
    // BiCG uses six of the seven vectors; an empty system leaves iter unchanged.
    ilu_driver8(n, nz, irn, icn, co, iter, err, ierr, iunit, rwork, lrwork, iwork, liwork, -1,
                [&](const Operator& op, double* const* v) {
                    dbcg(n, b, x, op, tol, itmax, iter, err, ierr, iunit, v[0], v[1], v[2], v[3], v[4], v[5]);
                });
}

// ---------------------------------------------------------------- CGS
void dcgs(i64 n, const double* b, double* x, const Operator& op, double& tol, i64 itmax, i64& iter,
          double& err, i64& ierr, std::ostream* iunit, double* r, double* r0, double* p, double* q,
          double* u, double* w1, double* w2) {
    if (!kernel_start(n, tol, iter, ierr)) return;
    const double thr = breakdown_threshold();
    op.mv(x, r);
    // The residual is taken as A x - b, the opposite sign to the other kernels, which is why x is
    // later reduced by alpha times the step. Changing one sign without the other makes the
    // iteration move away from the solution.
    each(n, [=](i64 i) { w1[i] = r[i] - b[i]; });
    op.solve(w1, r);
    // Both norms in err are taken after the preconditioner, so the same tol does not mean the same
    // accuracy here as in dbcg.
    op.solve(b, w2);
    const double bnrm = nrm2(n, w2);
    err = nrm2(n, r) / bnrm;
    if (iunit) {
        *iunit << " Preconditioned BiConjugate Gradient Squared for N, ITOL = " << fmt::I(n, 5)
               << fmt::I(2, 5) << '\n'
               << " ITER   Error Estimate            Alpha             Beta\n";
        log_line(iunit, 0, {err, 0.0, 0.0}, false);
    }
    if (tol >= err) return;
    if (!std::isfinite(err)) {
        ierr = 6;
        return;
    }
    // The shadow vector stays fixed for the whole run, and the kernel needs no transposed products
    // or solves.
    copy(n, r, r0);
    double rho_prev = 1.0;
    if (itmax < 1) return iteration_limit(itmax, iter, ierr);
    for (i64 k = 1; k <= itmax; ++k) {
        iter = k;
        const double rho = dot(n, r0, r);
        // The divisor of beta is tested rather than the new rho, so a vanishing rho is reported
        // one iteration later. The start value 1 lets the first iteration pass.
        if (std::abs(rho_prev) < thr || !std::isfinite(rho)) {
            ierr = 5;
            return;
        }
        const double beta = rho / rho_prev;
        if (k == 1) {
            copy(n, r, u);
            copy(n, r, p);
        } else {
            // The statement order matters: w1 needs the old p, and the new p needs both the new u
            // and w1.
            each(n, [=](i64 i) {
                u[i] = r[i] + beta * q[i];
                w1[i] = q[i] + beta * p[i];
                p[i] = u[i] + beta * w1[i];
            });
        }
        op.mv(p, w2);
        op.solve(w2, w1);
        const double sigma = dot(n, r0, w1);
        if (broken_lt(sigma, thr)) {
            ierr = 6;
            return;
        }
        const double alpha = rho / sigma;
        // On entry w1 is M^-1 A p. Once q is formed it is overwritten with u + q, the combined
        // step for x, and the two products below turn that same step into the change of r.
        each(n, [=](i64 i) {
            q[i] = u[i] - alpha * w1[i];
            w1[i] = u[i] + q[i];
            x[i] -= alpha * w1[i];
        });
        op.mv(w1, w2);
        op.solve(w2, w1);
        axpy(n, -alpha, w1, r);
        err = nrm2(n, r) / bnrm;
        if (iunit) log_line(iunit, iter, {err, alpha, beta}, false);
        if (tol >= err) return;
        if (!std::isfinite(err)) {
            ierr = 6;
            return;
        }
        rho_prev = rho;
    }
    iteration_limit(itmax, iter, ierr);
}

void dslucs(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, double& tol,
            i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit, double* rwork,
            i64 lrwork, i64* iwork, i64 liwork) {
    ilu_driver8(n, nz, irn, icn, co, iter, err, ierr, iunit, rwork, lrwork, iwork, liwork, -1,
                [&](const Operator& op, double* const* v) {
                    dcgs(n, b, x, op, tol, itmax, iter, err, ierr, iunit, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
                });
}

// ---------------------------------------------------------------- BiCGSTAB
void dcgstb(i64 n, const double* b, double* x, const Operator& op, double& tol, i64 itmax, i64& iter,
            double& err, i64& ierr, std::ostream* iunit, double* r, double* rhat, double* p,
            double* s, double* t, double* v, double* phat, bool restart_shadow) {
    if (!kernel_start(n, tol, iter, ierr)) return;
    const double thr = breakdown_threshold();
    copy(n, b, r);
    // The scan stops at the first nonzero word; a zero start guess saves one product because the
    // residual is then b itself.
    bool x_zero = true;
    for (i64 i = 0; i < n && x_zero; ++i) x_zero = (x[i] == 0.0);
    if (!x_zero) {
        op.mv(x, t);
        each(n, [=](i64 i) { r[i] = b[i] - t[i]; });
        if (nrm2(n, r) <= tol) return;
    }
    // The floor keeps the quotient finite for a zero b: with x also zero, err is 0 and the call
    // returns at once.
    const double bnrm = std::max(nrm2(n, b), TOL_FLOOR);
    err = nrm2(n, r) / bnrm;
    double alpha = 1.0, omega = 1.0, rho_prev = 1.0, beta = 0.0;
    if (iunit) {
        *iunit << " Preconditioned BiConjugate Gradient Stabilized for N, ITOL = " << fmt::I(n, 5)
               << fmt::I(2, 5) << '\n'
               << " ITER   Error Estimate            Alpha             Beta             Omega\n";
        log_line(iunit, 0, {err, alpha, beta, omega}, true);
    }
    if (tol >= err) return;
    if (!std::isfinite(err)) {
        ierr = 6;
        return;
    }
    copy(n, r, rhat);
    if (itmax < 1) return iteration_limit(itmax, iter, ierr);
    // With `restart_shadow`: a shadow residual that has become (numerically)
    // orthogonal to the residual or to A M^-1 p makes the recurrences
    // useless long before the absolute breakdown test fires (the iteration
    // diverges instead); this happens when the start residual lives only on
    // rows where A M^-1 is the identity (a source in the first or last
    // element under ILU(0)). The iteration then starts afresh from the
    // current iterate with the current residual as shadow residual, at most
    // once per completed iteration; a breakdown right after a fresh start is
    // reported as such.
    double rhat_nrm = nrm2(n, rhat), r_nrm = rhat_nrm;
    bool fresh = true;   // first iteration since the start or a restart
    // Expects r_nrm to be the norm of the current r, which holds because r changes only where
    // r_nrm is recomputed. It returns the new rho, r times r, and the three scalars go back to 1
    // so that nothing of the old recurrence enters the next beta.
    auto restart = [&]() {
        copy(n, r, rhat);
        rhat_nrm = r_nrm;
        rho_prev = alpha = omega = 1.0;
        fresh = true;
        return dot(n, rhat, r);
    };
    for (i64 k = 1; k <= itmax; ++k) {
        iter = k;
        double rho = dot(n, rhat, r);
        // A restart here sets fresh, which also switches off the second test further down, so one
        // iteration cannot restart twice.
        if (restart_shadow && !fresh && near_orthogonal(rho, rhat_nrm, r_nrm)) rho = restart();
        if (std::abs(rho_prev) < thr || !std::isfinite(rho)) {
            ierr = 5;
            return;
        }
        // After a fresh start the other three scalars are 1 and beta equals rho; it then appears
        // only in the listing, since p is simply r.
        beta = (rho / rho_prev) * (alpha / omega);
        if (fresh) {
            copy(n, r, p);
        } else {
            // v and omega still belong to the previous iteration at this point, so p must be
            // updated before v is recomputed.
            each(n, [=](i64 i) { p[i] = r[i] + beta * (p[i] - omega * v[i]); });
        }
        // The preconditioner acts on the direction and not on the residual, so r and s remain
        // residuals of the unpreconditioned system.
        op.solve(p, phat);
        op.mv(phat, v);
        double sigma = dot(n, rhat, v);
        // v is of the size of r when M approximates A: its norm is needed
        // only when sigma is small against that
        if (restart_shadow && !fresh && std::abs(sigma) <= 1e-3 * rhat_nrm * r_nrm &&
            near_orthogonal(sigma, rhat_nrm, nrm2(n, v))) {
            // The direction built from the old shadow vector is discarded, and p, phat, v and
            // sigma are rebuilt before alpha is formed.
            rho = restart();
            beta = rho;
            copy(n, r, p);
            op.solve(p, phat);
            op.mv(phat, v);
            sigma = dot(n, rhat, v);
        }
        fresh = false;
        if (broken_lt(sigma, thr)) {
            ierr = 6;
            return;
        }
        alpha = rho / sigma;
        // s is the residual after the alpha half of the step. If it already meets the tolerance,
        // the omega half is skipped.
        each(n, [=](i64 i) { s[i] = r[i] - alpha * v[i]; });
        err = nrm2(n, s) / bnrm;
        if (!std::isfinite(err)) {   // x stays the iterate before this iteration
            if (iunit) log_line(iunit, iter, {err, alpha, beta, omega}, true);
            ierr = 6;
            return;
        }
        axpy(n, alpha, phat, x);
        if (tol >= err) {
            if (iunit) log_line(iunit, iter, {err, alpha, beta, omega}, true);
            return;
        }
        // phat is reused for M^-1 s, which is allowed only because x has already received its
        // alpha part.
        op.solve(s, phat);
        op.mv(phat, t);
        const double tt = dot(n, t, t);
        if (broken_lt(tt, thr)) {
            // omega is undefined: x holds the half-step iterate, whose residual is s.
            ierr = 6;
            return;
        }
        // This omega minimises the norm of s - omega t. For t = (2, 0) and s = (4, 1) it is 8 / 4
        // = 2, leaving r = (0, 1).
        omega = dot(n, t, s) / tt;
        each(n, [=](i64 i) { r[i] = s[i] - omega * t[i]; });
        r_nrm = nrm2(n, r);
        err = r_nrm / bnrm;
        if (!std::isfinite(err)) {   // x stays the half-step iterate
            if (iunit) log_line(iunit, iter, {err, alpha, beta, omega}, true);
            ierr = 6;
            return;
        }
        axpy(n, omega, phat, x);
        if (iunit) log_line(iunit, iter, {err, alpha, beta, omega}, true);
        if (tol >= err) return;
        rho_prev = rho;
    }
    iteration_limit(itmax, iter, ierr);
}

void dlustb(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, double& tol,
            i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit, double* rwork,
            i64 lrwork, i64* iwork, i64 liwork) {
    // Unlike the two drivers above, an empty system sets iter to 2 here.
    ilu_driver8(n, nz, irn, icn, co, iter, err, ierr, iunit, rwork, lrwork, iwork, liwork, 2,
                [&](const Operator& op, double* const* v) {
                    dcgstb(n, b, x, op, tol, itmax, iter, err, ierr, iunit, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
                });
}

// ---------------------------------------------------------------- GMRES
double dorth(double* u, const double* v, double* h, i64 n, i64 l, i64 ldh, i64 depth) {
    double* hl = h + (l - 1) * ldh;   // column l, hl[i-1] = H(i, l)
    // The norm before orthogonalisation is kept to judge how much of u cancels.
    const double vnrm = nrm2(n, u);
    // Only the last depth basis vectors take part: l = 5 with depth 3 gives i0 = 3, so u is made
    // orthogonal to vectors 3 to 5.
    const i64 i0 = std::max<i64>(1, l - depth + 1);
    for (i64 i = i0; i <= l; ++i) {
        const double* vi = v + (i - 1) * n;
        // Modified Gram-Schmidt: each coefficient comes from the u already reduced by the earlier
        // vectors, so the loop cannot be split into all products first and all updates afterwards.
        hl[i - 1] = dot(n, vi, u);
        axpy(n, -hl[i - 1], vi, u);
    }
    double eta = nrm2(n, u);
    // The sum differs from vnrm unless eta has shrunk to roughly 1e-13 of it. In that case
    // rounding dominates what is left of u, and a second pass is made.
    if (vnrm + 0.001 * eta != vnrm) return eta;
    double sumdsq = 0.0;
    for (i64 i = i0; i <= l; ++i) {
        const double* vi = v + (i - 1) * n;
        const double t = -dot(n, vi, u);
        // Corrections too small to alter the stored coefficient are skipped.
        if (hl[i - 1] + 0.001 * t == hl[i - 1]) continue;
        hl[i - 1] -= t;
        axpy(n, t, vi, u);
        sumdsq += t * t;
    }
    // The new norm follows from Pythagoras without another inner product: eta 5 with corrections
    // of squared sum 9 gives 4. The max keeps rounding from producing the root of a negative
    // number.
    if (sumdsq != 0.0) eta = std::sqrt(std::max(0.0, eta * eta - sumdsq));
    return eta;
}

namespace {

// Both inputs are saved first because each output needs both.
void apply_rot(double c, double s, double& a, double& b) {
    const double t1 = a, t2 = b;
    a = c * t1 - s * t2;
    b = s * t1 + c * t2;
}

// Chooses c and s so that the rotation turns (a, b) into (r, 0), dividing by the larger entry to
// avoid overflow in the ratio. For a = 3, b = 4: t = 0.75, s = -0.8, c = 0.6 and r = 1.8 + 3.2 =
// 5. The subdiagonal word keeps its old value, as the triangular solve does not read it.
void form_rot(double* col, i64 k, double* q) {
    const double a = col[k - 1], b = col[k];
    double c, s;
    if (b == 0.0) {
        c = 1.0;
        s = 0.0;
    } else if (std::abs(b) >= std::abs(a)) {
        const double t = a / b;
        s = -1.0 / std::sqrt(1.0 + t * t);
        c = -s * t;
    } else {
        const double t = b / a;
        c = 1.0 / std::sqrt(1.0 + t * t);
        s = -c * t;
    }
    q[2 * k - 2] = c;
    q[2 * k - 1] = s;
    col[k - 1] = c * a - s * b;
}

}  // namespace

// QR factorisation of the Hessenberg matrix by rotations, stored in q as pairs c, s. With job
// above 1 only the last column is processed, which requires that the earlier columns are already
// triangular and their rotations still stand in q. A nonzero info marks a zero diagonal, by which
// dhels would divide.
void dheqr(double* h, i64 ldh, i64 size, double* q, i64& info, i64 job) {
    info = 0;
    if (job <= 1) {
        for (i64 k = 1; k <= size; ++k) {
            double* col = h + (k - 1) * ldh;
            for (i64 j = 1; j <= k - 1; ++j) apply_rot(q[2 * j - 2], q[2 * j - 1], col[j - 1], col[j]);
            form_rot(col, k, q);
            if (col[k - 1] == 0.0) info = k;
        }
        return;
    }
    double* col = h + (size - 1) * ldh;
    for (i64 j = 1; j <= size - 1; ++j) apply_rot(q[2 * j - 2], q[2 * j - 1], col[j - 1], col[j]);
    form_rot(col, size, q);
    if (col[size - 1] == 0.0) info = size;
}

// Solves the small least-squares problem: the stored rotations are applied to y, then the triangle
// is solved column by column from the back. y needs l + 1 words, because the last rotation reaches
// one beyond the solution.
void dhels(const double* h, i64 ldh, i64 l, const double* q, double* y) {
    for (i64 k = 1; k <= l; ++k) apply_rot(q[2 * k - 2], q[2 * k - 1], y[k - 1], y[k]);
    for (i64 k = l; k >= 1; --k) {
        const double* col = h + (k - 1) * ldh;
        y[k - 1] /= col[k - 1];
        const double yk = y[k - 1];
        for (i64 i = 1; i <= k - 1; ++i) y[i - 1] -= yk * col[i - 1];
    }
}

namespace {

// Outcome of a cycle: flag 0 means converged, 1 means the residual fell and a restart is
// worthwhile, 2 means stop. nsolves counts preconditioner solves and rho is the last residual
// norm.
struct Cycle {
    i64 steps = 0, nsolves = 0, flag = 0;
    double rho = 0.0;
};

// One GMRES cycle from the start residual r0.
Cycle dpigmr(i64 n, double* r0, const double* sb, const double* sx, i64 iscal, i64 k, i64 depth,
             i64 nrsts, i64 jpre, i64 nrmax, const Operator& op, double* v, double* h, double* q,
             double* z, double* w, double* dl, double bnrm, double tol, i64& iter, double& err,
             std::ostream* iunit) {
    Cycle cy;
    const i64 ldh = k + 1;
    // The caller adds z to x after every cycle, so each early return must leave it zero.
    for (i64 i = 0; i < n; ++i) z[i] = 0.0;
    // Only the first cycle preconditions and scales its start residual. Later ones begin from dl,
    // which was built from basis vectors and already includes both.
    if (jpre < 0 && nrsts == 0) {
        copy(n, r0, w);
        op.solve(w, r0);
        ++cy.nsolves;
    }
    double* v1 = v;
    copy(n, r0, v1);
    if ((iscal == 2 || iscal == 3) && nrsts == 0)
        for (i64 i = 0; i < n; ++i) v1[i] *= sb[i];
    const double beta = nrm2(n, v1);
    cy.rho = beta;
    // Running number for the listing: restart 2 with k = 10 and l = 3 shows 23. The caller sums
    // the steps separately.
    iter = nrsts * k;
    err = beta / bnrm;
    if (iunit) {
        if (nrsts == 0)
            *iunit << " Generalized Minimum Residual(" << fmt::I(k, 3) << fmt::I(depth, 3)
                   << ") for N, ITOL = " << fmt::I(n, 5) << fmt::I(0, 5) << '\n'
                   << " ITER   Natral Err Est   Error Estimate\n";
        log_line(iunit, iter, {beta / bnrm, err}, false);
    }
    if (tol >= err) return cy;
    if (!std::isfinite(err)) {   // no correction from a cycle that starts from a non-finite estimate
        cy.flag = 2;
        return cy;
    }
    scal(n, 1.0 / beta, v1);
    for (i64 i = 0; i < ldh * k; ++i) h[i] = 0.0;
    double prod = 1.0, eta = 0.0;
    i64 l = 0;
    bool converged = false;
    for (l = 1; l <= k; ++l) {
        cy.steps = l;
        double* vl = v + (l - 1) * n;
        double* vn = v + l * n;
        copy(n, vl, w);
        if (iscal == 1 || iscal == 3)
            for (i64 i = 0; i < n; ++i) w[i] /= sx[i];
        if (jpre > 0) {
            op.solve(w, z);
            ++cy.nsolves;
            op.mv(z, vn);
        } else {
            op.mv(w, vn);
        }
        if (jpre < 0) {
            copy(n, vn, w);
            op.solve(w, vn);
            ++cy.nsolves;
        }
        if (iscal == 2 || iscal == 3)
            for (i64 i = 0; i < n; ++i) vn[i] *= sb[i];
        // The new vector is orthogonalised into column l of h, eta becomes the entry below the
        // diagonal, and dheqr extends the factorisation by that one column.
        eta = dorth(vn, v, h, n, l, ldh, depth);
        h[(l - 1) * ldh + l] = eta;
        i64 info = 0;
        dheqr(h, ldh, l, q, info, l);
        if (info == l) {
            cy.flag = 2;
            for (i64 i = 0; i < n; ++i) z[i] = 0.0;
            return cy;
        }
        // The product of the sines times beta is the least-squares residual, so its norm is known
        // without forming x.
        prod *= q[2 * l - 1];
        cy.rho = std::abs(prod * beta);
        // With a truncated basis the vectors are no longer mutually orthogonal, and the sine
        // product alone is not the norm. dl carries the residual direction, built once from the
        // first depth rotations and then extended each step, and its norm corrects rho.
        if (l > depth && depth < k) {
            if (l == depth + 1) {
                copy(n, v1, dl);
                for (i64 i = 1; i <= depth; ++i) {
                    const double c = q[2 * i - 2], s = q[2 * i - 1];
                    const double* vi1 = v + i * n;
                    for (i64 m = 0; m < n; ++m) dl[m] = s * dl[m] + c * vi1[m];
                }
            }
            const double c = q[2 * l - 2], s = q[2 * l - 1];
            for (i64 m = 0; m < n; ++m) dl[m] = s * dl[m] + (c / eta) * vn[m];
            cy.rho *= nrm2(n, dl);
        }
        iter = nrsts * k + l;
        err = cy.rho / bnrm;
        if (iunit) log_line(iunit, iter, {cy.rho / bnrm, err}, false);
        if (tol >= err) {
            converged = true;
            break;
        }
        if (!std::isfinite(err)) {   // the cycle's correction is dropped
            cy.flag = 2;
            for (i64 i = 0; i < n; ++i) z[i] = 0.0;
            return cy;
        }
        if (l == k) {
            // A full cycle that failed to lower the norm would repeat itself on restart, so it
            // ends the run without a correction.
            if (cy.rho < beta) {
                cy.flag = 1;
                break;
            }
            cy.flag = 2;
            for (i64 i = 0; i < n; ++i) z[i] = 0.0;
            return cy;
        }
        // Normalised only when another step follows. After the last step the vector keeps length
        // eta, which is why the residual formulas divide by eta.
        scal(n, 1.0 / eta, vn);
    }
    if (!converged && nrmax > 0) {
        // Residual for the next cycle.
        if (depth >= k) {
            copy(n, v1, dl);
            for (i64 i = 1; i <= k - 1; ++i) {
                const double c = q[2 * i - 2], s = q[2 * i - 1];
                const double* vi1 = v + i * n;
                for (i64 m = 0; m < n; ++m) dl[m] = s * dl[m] + c * vi1[m];
            }
            const double c = q[2 * k - 2], s = q[2 * k - 1];
            const double* vk1 = v + k * n;
            for (i64 m = 0; m < n; ++m) dl[m] = s * dl[m] + (c / eta) * vk1[m];
        }
        // Gives the direction its length and sign, so dl is the actual residual from which the
        // next cycle starts.
        scal(n, beta * prod, dl);
    }
    // Correction from the least-squares solution.
    const i64 ls = cy.steps;
    // r0 is free because it was copied into the first basis vector. It holds n + 1 words, enough
    // for the ls + 1 needed here since k is at most n.
    double* y = r0;
    for (i64 i = 0; i <= ls; ++i) y[i] = 0.0;
    y[0] = beta;
    dhels(h, ldh, ls, q, y);
    for (i64 i = 0; i < n; ++i) z[i] = 0.0;
    for (i64 i = 1; i <= ls; ++i) axpy(n, y[i - 1], v + (i - 1) * n, z);
    if (iscal == 1 || iscal == 3)
        for (i64 i = 0; i < n; ++i) z[i] /= sx[i];
    // With right preconditioning the combination of basis vectors still has to pass through M^-1
    // to become a correction of x.
    if (jpre > 0) {
        copy(n, z, w);
        op.solve(w, z);
        ++cy.nsolves;
    }
    return cy;
}

}  // namespace

void dgmres(i64 n, const double* b, double* x, const Operator& op, double& tol, i64& iter,
            double& err, i64& ierr, std::ostream* iunit, const double* sb, const double* sx,
            double* seg, i64 lseg, i64* ctrl) {
    ierr = 0;
    i64 k = ctrl[0];
    // Zero in a control word selects its default: 10 basis vectors, full orthogonalisation, 10
    // restarts. A restart word of -1 means none, and k is cut to n, so a system of 6 unknowns uses
    // 6.
    if (k == 0) k = 10;
    if (k > n) k = n;
    i64 depth = ctrl[1];
    if (depth == 0 || depth > k) depth = k;
    const i64 iscal = ctrl[2];
    const i64 jpre = ctrl[3];
    i64 nrmax = ctrl[4];
    if (nrmax == 0) nrmax = 10;
    if (nrmax == -1) nrmax = 0;
    if (tol == 0.0) tol = TOL_FLOOR;
    iter = 0;
    i64 nsolves = 0, nrsts = 0;

    double* v = seg;
    double* r0 = v + n * (k + 1);
    double* h = r0 + n + 1;
    double* q = h + k * (k + 1);
    double* dl = q + 2 * k;
    double* w = dl + n;
    double* z = w + 2 * n;
    // Sum of the pieces laid out above; n = 100 and k = 10 give 1600 + 130 + 1 = 1731 words. It is
    // stored before the length check so that the caller can read it after a failure.
    const i64 need = n * (k + 6) + k * (k + 3) + 1;
    ctrl[5] = need;
    if (lseg < need) {
        err = tol;
        ierr = -1;
        return;
    }
    // The reference norm must receive the same preconditioning and scaling as the residuals it is
    // compared with.
    if (jpre < 0) {
        op.solve(b, r0);
        ++nsolves;
    } else {
        copy(n, b, r0);
    }
    double bnrm = 0.0;
    if (iscal == 2 || iscal == 3) {
        for (i64 i = 0; i < n; ++i) bnrm += (sb[i] * r0[i]) * (sb[i] * r0[i]);
        bnrm = std::sqrt(bnrm);
    } else {
        bnrm = nrm2(n, r0);
    }
    op.mv(x, w);
    for (i64 i = 0; i < n; ++i) r0[i] = b[i] - w[i];
    double rho = 0.0;
    for (;;) {
        if (nrsts > nrmax) {
            ierr = 1;
            break;
        }
        if (nrsts > 0) copy(n, dl, r0);
        i64 cyc_iter = 0;
        const Cycle cy = dpigmr(n, r0, sb, sx, iscal, k, depth, nrsts, jpre, nrmax, op, v, h, q, z, w,
                                dl, bnrm, tol, cyc_iter, err, iunit);
        iter += cy.steps;
        nsolves += cy.nsolves;
        rho = cy.rho;
        // Added whatever the flag says; failed cycles return a zero z.
        axpy(n, 1.0, z, x);
        if (cy.flag == 0) {
            ierr = 0;
            break;
        }
        if (cy.flag == 1) {
            ++nrsts;
            continue;
        }
        ierr = 2;
        break;
    }
    ctrl[6] = nsolves;
    // The final residual norm replaces the first word of the basis, which is no longer needed.
    seg[0] = rho;
}

void dslugm(i64 n, const double* b, double* x, i64 nz, i64* irn, i64* icn, double* co, i64 nkryl,
            double& tol, i64 itmax, i64& iter, double& err, i64& ierr, std::ostream* iunit,
            double* rwork, i64 lrwork, i64* iwork, i64 liwork) {
    err = 0.0;
    if (nkryl <= 1) {
        ierr = 3;
        return;
    }
    if (n < 1 || nz < 1) {   // an empty system has nothing to convert or factorise
        ierr = 3;
        return;
    }
    FrameResult fr;
    if (!driver_frame(n, nz, irn, icn, co, 31, gmres_real_need(n, nkryl), rwork, lrwork, iwork, liwork,
                      iter, err, ierr, iunit, fr))
        return;
    // These words are the control block handed to dgmres: basis size, orthogonalisation depth, no
    // scaling, left preconditioning and the restart count. They fit because the factor segment
    // starts at position 31.
    iwork[10] = nkryl;
    iwork[11] = nkryl;
    iwork[12] = 0;
    iwork[13] = -1;
    iwork[14] = itmax / nkryl;
    IluOperator op;
    op.n = n;
    op.nz = nz;
    op.irn = irn;
    op.icn = icn;
    op.co = co;
    op.f = IluFactors::from_work(n, rwork, iwork);
    const i64 s = fr.locr;
    // With scaling off, sb and sx are not read, so rwork merely fills those two arguments.
    dgmres(n, b, x, op, tol, iter, err, ierr, iunit, rwork, rwork, rwork + s - 1, lrwork - s,
           iwork + 10);
    // Cycles are limited by number and not by step, so the total can pass itmax; that is reported
    // as 2 whatever the kernel returned.
    if (iter > itmax) ierr = 2;
}

}  // namespace kx::solvers
