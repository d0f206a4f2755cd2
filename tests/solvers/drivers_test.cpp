#include "solvers/iterative.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "systems.hpp"

using namespace kx::solvers;
using kxtest::Triplets;
using kx::i64;

namespace {

enum class Drv { bicg, cgs, bicgstab, gmres };
const char* name(Drv d) {
    switch (d) {
    case Drv::bicg: return "dslubc";
    case Drv::cgs: return "dslucs";
    case Drv::bicgstab: return "dlustb";
    default: return "dslugm";
    }
}
const Drv all_drivers[] = {Drv::bicg, Drv::cgs, Drv::bicgstab, Drv::gmres};

struct Result {
    std::vector<double> x;
    i64 iter = -1, ierr = -1;
    double err = -1.0, tol = 0.0;
};

i64 real_need(Drv d, i64 nl_nu, i64 n) {
    return d == Drv::gmres ? nl_nu + n + 1 + gmres_real_need(n, 30) : nl_nu + 8 * n + 1;
}
i64 int_need(Drv d, i64 nl_nu, i64 n) { return nl_nu + 4 * n + (d == Drv::gmres ? 33 : 13); }

// Runs driver d on t; the work arrays are exactly the needed lengths plus the
// given adjustments.
Result run(Drv d, const Triplets& t, const std::vector<double>& b, double tol, i64 itmax,
           std::vector<double> x0 = {}, i64 dliw = 0, i64 dlrw = 0, std::ostream* log = nullptr) {
    Result res;
    const i64 n = t.n, nz = t.nz();
    std::vector<i64> irn = t.irn, icn = t.icn_padded();
    std::vector<double> co = t.co;
    const i64 nl_nu = nz - n;   // every column holds its diagonal
    std::vector<double> rwork(static_cast<std::size_t>(std::max<i64>(1, real_need(d, nl_nu, n) + dlrw)));
    std::vector<i64> iwork(static_cast<std::size_t>(std::max<i64>(1, int_need(d, nl_nu, n) + dliw)));
    res.x = x0.empty() ? std::vector<double>(static_cast<std::size_t>(std::max<i64>(n, 1)), 0.0) : x0;
    res.tol = tol;
    const i64 lrw = real_need(d, nl_nu, n) + dlrw, liw = int_need(d, nl_nu, n) + dliw;
    switch (d) {
    case Drv::bicg:
        dslubc(n, b.data(), res.x.data(), nz, irn.data(), icn.data(), co.data(), res.tol, itmax, res.iter, res.err,
               res.ierr, log, rwork.data(), lrw, iwork.data(), liw);
        break;
    case Drv::cgs:
        dslucs(n, b.data(), res.x.data(), nz, irn.data(), icn.data(), co.data(), res.tol, itmax, res.iter, res.err,
               res.ierr, log, rwork.data(), lrw, iwork.data(), liw);
        break;
    case Drv::bicgstab:
        dlustb(n, b.data(), res.x.data(), nz, irn.data(), icn.data(), co.data(), res.tol, itmax, res.iter, res.err,
               res.ierr, log, rwork.data(), lrw, iwork.data(), liw);
        break;
    case Drv::gmres:
        dslugm(n, b.data(), res.x.data(), nz, irn.data(), icn.data(), co.data(), 30, res.tol, itmax, res.iter,
               res.err, res.ierr, log, rwork.data(), lrw, iwork.data(), liw);
        break;
    }
    return res;
}

std::vector<double> rhs_of(const Triplets& t, unsigned seed) {
    std::vector<double> b(static_cast<std::size_t>(t.n));
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::cos(0.7 * static_cast<double>(i) + seed) + 0.2;
    return b;
}

// A dense operator with the identity as preconditioner, for the kernels.
struct DenseOp final : Operator {
    i64 n;
    std::vector<double> a;   // row-major
    void mv(const double* x, double* y) const override {
        for (i64 i = 0; i < n; ++i) {
            y[i] = 0.0;
            for (i64 j = 0; j < n; ++j) y[i] += a[static_cast<std::size_t>(i * n + j)] * x[j];
        }
    }
    void mtv(const double* x, double* y) const override {
        for (i64 i = 0; i < n; ++i) {
            y[i] = 0.0;
            for (i64 j = 0; j < n; ++j) y[i] += a[static_cast<std::size_t>(j * n + i)] * x[j];
        }
    }
    void solve(const double* b, double* x) const override { std::copy(b, b + n, x); }
    void solve_t(const double* b, double* x) const override { std::copy(b, b + n, x); }
};

}  // namespace

TEST(Drivers, SolveKnownSystemsLikeDenseLu) {
    struct Sys {
        const char* what;
        Triplets t;
    };
    const kxtest::BlockSystem blk = kxtest::block_system(3, 3, 2, 4, 0);
    const Sys systems[] = {{"1-D Poisson", kxtest::poisson1d(50)},
                           {"2-D convection-diffusion", kxtest::convdiff2d(12, 10, 2.0)},
                           {"4x4 block 3-D grid", blk.t}};
    for (const Sys& s : systems)
        for (Drv d : all_drivers) {
            const std::vector<double> b = rhs_of(s.t, 1);
            std::vector<double> ref;
            ASSERT_TRUE(kxtest::dgesv_solve(s.t, b, ref));
            const Result r = run(d, s.t, b, 1e-11, 500);
            EXPECT_EQ(r.ierr, 0) << name(d) << " on " << s.what;
            EXPECT_LE(r.err, 1e-11);
            EXPECT_GT(r.iter, 0);
            EXPECT_LT(kxtest::rel_diff(r.x, ref), 1e-8) << name(d) << " on " << s.what;
        }
}

TEST(Drivers, PoissonMatchesTheClosedForm) {
    // -u'' = 1 with unit spacing: u_i = i (n + 1 - i) / 2.
    const Triplets t = kxtest::poisson1d(40);
    const std::vector<double> b(40, 1.0);
    for (Drv d : all_drivers) {
        const Result r = run(d, t, b, 1e-12, 200);
        for (i64 i = 1; i <= 40; ++i)
            EXPECT_NEAR(r.x[static_cast<std::size_t>(i - 1)], 0.5 * static_cast<double>(i * (41 - i)), 1e-8) << name(d);
    }
}

TEST(Drivers, ReturnCodesOfTheFrame) {
    const Triplets t = kxtest::convdiff2d(6, 5, 1.0);
    const std::vector<double> b = rhs_of(t, 2);
    for (Drv d : all_drivers) {
        // one integer word short, then one real word short
        for (auto [dliw, dlrw] : {std::pair<i64, i64>{-1, 0}, {0, -1}}) {
            const Result r = run(d, t, b, 1e-8, 100, {}, dliw, dlrw);
            EXPECT_EQ(r.ierr, 1) << name(d);
            EXPECT_EQ(r.iter, 0);
            EXPECT_EQ(r.err, 1.79769313486231e+308);
            EXPECT_EQ(r.x, std::vector<double>(30, 0.0));
        }
        // exactly the needed lengths are enough
        EXPECT_EQ(run(d, t, b, 1e-8, 100).ierr, 0) << name(d);
    }
    // an empty system
    Triplets empty;
    for (Drv d : all_drivers) {
        const Result r = run(d, empty, {0.0}, 1e-8, 100);
        EXPECT_EQ(r.ierr, 3) << name(d);
        EXPECT_EQ(r.iter, d == Drv::bicgstab ? 2 : -1) << name(d);
    }
}

TEST(Drivers, IterationLimitAndStartTests) {
    const Triplets t = kxtest::convdiff2d(20, 20, 8.0);
    const std::vector<double> b = rhs_of(t, 3);
    for (Drv d : {Drv::bicg, Drv::cgs, Drv::bicgstab}) {
        Result r = run(d, t, b, 1e-10, 2);
        EXPECT_EQ(r.ierr, 2) << name(d);
        EXPECT_EQ(r.iter, 3);
        r = run(d, t, b, 1e-10, 0);
        EXPECT_EQ(r.ierr, 2) << name(d);
        EXPECT_EQ(r.iter, 1);
        // a start vector that already solves the system
        std::vector<double> ref;
        ASSERT_TRUE(kxtest::dgesv_solve(t, b, ref));
        r = run(d, t, kxtest::matvec(t, ref), 1e-6, 50, ref);
        EXPECT_EQ(r.iter, 0) << name(d);
        EXPECT_EQ(r.ierr, 0);
        EXPECT_EQ(r.x, ref);
    }
}

TEST(Drivers, ToleranceBelowTheFloorIsRaisedInPlace) {
    // Diagonal of powers of two: the preconditioner is exact and every
    // operation rounds exactly, so the residual becomes exactly zero.
    Triplets t;
    t.n = 4;
    const double d[] = {2.0, 4.0, 0.5, 8.0};
    for (i64 i = 1; i <= 4; ++i) t.add(i, i, d[i - 1]);
    const std::vector<double> b = {1.0, 3.0, -2.0, 5.0};
    for (Drv dv : {Drv::bicg, Drv::cgs, Drv::bicgstab}) {
        const Result r = run(dv, t, b, 1e-30, 10);
        EXPECT_EQ(r.tol, 5.5509135588325e-28) << name(dv);
        EXPECT_EQ(r.ierr, 4) << name(dv);
        EXPECT_EQ(r.iter, 1);
        EXPECT_EQ(r.x, (std::vector<double>{0.5, 0.75, -4.0, 0.625}));
    }
    // GMRES only replaces an exact zero
    EXPECT_EQ(run(Drv::gmres, t, b, 1e-30, 10).tol, 1e-30);
    EXPECT_EQ(run(Drv::gmres, t, b, 0.0, 10).tol, 5.5509135588325e-28);
}

TEST(Drivers, ZeroRightHandSide) {
    const Triplets t = kxtest::poisson1d(12);
    const std::vector<double> b(12, 0.0);
    struct Want {
        Drv d;
        i64 ierr, iter;
    };
    // BiCG, CGS and GMRES divide by a zero norm: the start estimate 0/0 is not
    // finite and ends them at once with their breakdown codes; BiCGSTAB's
    // reference norm has a floor.
    for (const Want w : {Want{Drv::bicg, 6, 0}, Want{Drv::cgs, 6, 0}, Want{Drv::bicgstab, 0, 0},
                         Want{Drv::gmres, 2, 0}}) {
        const Result r = run(w.d, t, b, 1e-8, 100);
        EXPECT_EQ(r.ierr, w.ierr) << name(w.d);
        EXPECT_EQ(r.iter, w.iter) << name(w.d);
        EXPECT_EQ(r.x, b);
    }
}

TEST(Kernels, BreakdownOnASkewMatrix) {
    // p . A p = 0 for every p: BiCG, CGS and BiCGSTAB break down in iteration 1
    // before touching x.
    DenseOp op;
    op.n = 2;
    op.a = {0.0, 1.0, -1.0, 0.0};
    const std::vector<double> b = {1.0, 2.0};
    std::vector<double> w(7 * 2);
    auto v = [&](int k) { return w.data() + 2 * k; };
    struct Case {
        const char* what;
        std::function<void(double*, double&, i64&, double&, i64&)> call;
    };
    const Case cases[] = {
        {"dbcg", [&](double* x, double& tol, i64& it, double& err, i64& ierr) {
             dbcg(2, b.data(), x, op, tol, 10, it, err, ierr, nullptr, v(0), v(1), v(2), v(3), v(4), v(5));
         }},
        {"dcgs", [&](double* x, double& tol, i64& it, double& err, i64& ierr) {
             dcgs(2, b.data(), x, op, tol, 10, it, err, ierr, nullptr, v(0), v(1), v(2), v(3), v(4), v(5), v(6));
         }},
        {"dcgstb", [&](double* x, double& tol, i64& it, double& err, i64& ierr) {
             dcgstb(2, b.data(), x, op, tol, 10, it, err, ierr, nullptr, v(0), v(1), v(2), v(3), v(4), v(5), v(6));
         }}};
    for (const Case& c : cases) {
        std::vector<double> x = {0.0, 0.0};
        double tol = 1e-8, err = 0.0;
        i64 it = 0, ierr = 0;
        c.call(x.data(), tol, it, err, ierr);
        EXPECT_EQ(ierr, 6) << c.what;
        EXPECT_EQ(it, 1) << c.what;
        EXPECT_EQ(x, (std::vector<double>{0.0, 0.0})) << c.what;
        EXPECT_NEAR(err, 1.0, 1e-15) << c.what;   // the start estimate
    }
    // GMRES solves it
    std::vector<double> x = {0.0, 0.0}, seg(200);
    std::vector<i64> ctrl = {30, 30, 0, -1, 0, 0, 0};
    double tol = 1e-12, err = 0.0;
    i64 it = 0, ierr = 0;
    dgmres(2, b.data(), x.data(), op, tol, it, err, ierr, nullptr, nullptr, nullptr, seg.data(), 200, ctrl.data());
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(x[0], -2.0, 1e-14);
    EXPECT_NEAR(x[1], 1.0, 1e-14);
}

TEST(Kernels, BiCgStabStopsWhenOmegaIsUndefined) {
    // A = [[1, 1], [0, 0]], b = (1, 1): the half step leaves s = (-1, 1) in the
    // null space of A, so t = A s = 0 and omega = t.s / t.t is 0/0.
    DenseOp op;
    op.n = 2;
    op.a = {1.0, 1.0, 0.0, 0.0};
    const std::vector<double> b = {1.0, 1.0};
    std::vector<double> w(14), x = {0.0, 0.0};
    double tol = 1e-8, err = 0.0;
    i64 it = 0, ierr = 0;
    dcgstb(2, b.data(), x.data(), op, tol, 10, it, err, ierr, nullptr, &w[0], &w[2], &w[4], &w[6], &w[8], &w[10],
           &w[12]);
    EXPECT_EQ(ierr, 6);
    EXPECT_EQ(it, 1);
    EXPECT_EQ(x, (std::vector<double>{1.0, 1.0}));   // the half-step iterate, residual s
    EXPECT_DOUBLE_EQ(err, 1.0);
}

TEST(Gmres, RestartRulesAndCodes) {
    // no preconditioning on a 1-D Poisson problem of 200 points: restarted
    // GMRES(30) stagnates far above the tolerance
    const Triplets t = kxtest::poisson1d(200);
    DenseOp op;
    op.n = 200;
    op.a = kxtest::dense(t);   // symmetric, so column-major equals row-major
    const std::vector<double> b(200, 1.0);
    std::vector<double> seg(static_cast<std::size_t>(gmres_real_need(200, 30)));
    struct Case {
        i64 itmax, iter;
    };
    for (const Case c : {Case{95, 120}, Case{20, 330}}) {
        std::vector<double> x(200, 0.0);
        std::vector<i64> ctrl = {30, 30, 0, -1, c.itmax / 30, 0, 0};
        double tol = 1e-12, err = 0.0;
        i64 it = 0, ierr = 0;
        dgmres(200, b.data(), x.data(), op, tol, it, err, ierr, nullptr, nullptr, nullptr, seg.data(),
               static_cast<i64>(seg.size()), ctrl.data());
        EXPECT_EQ(ierr, 1) << "restart limit exhausted";
        EXPECT_EQ(it, c.iter);
        EXPECT_EQ(ctrl[5], gmres_real_need(200, 30));
        // the carried residual estimate matches the true residual of x
        std::vector<double> r = kxtest::matvec(t, x);
        double rn = 0.0;
        for (std::size_t i = 0; i < r.size(); ++i) rn += (b[i] - r[i]) * (b[i] - r[i]);
        EXPECT_NEAR(std::sqrt(rn) / std::sqrt(200.0), err, 1e-6 * err);
    }
    // the driver turns more than ITMAX steps into code 2
    const Triplets cd = kxtest::convdiff2d(30, 30, 20.0);
    const std::vector<double> bb = rhs_of(cd, 4);
    const Result r = run(Drv::gmres, cd, bb, 1e-11, 5);
    EXPECT_EQ(r.ierr, 2);
    EXPECT_GT(r.iter, 5);
    std::vector<double> ref;
    ASSERT_TRUE(kxtest::dgesv_solve(cd, bb, ref));
    EXPECT_LT(kxtest::rel_diff(r.x, ref), 1e-8);   // converged nevertheless
    // NKRYL <= 1
    std::vector<double> x(900, 0.0), rw(100000);
    std::vector<i64> irn = cd.irn, icn = cd.icn, iw(100000);
    std::vector<double> co = cd.co;
    double tol = 1e-8, err = 5.0;
    i64 it = 77, ierr = 0;
    dslugm(900, bb.data(), x.data(), cd.nz(), irn.data(), icn.data(), co.data(), 1, tol, 100, it, err, ierr, nullptr,
           rw.data(), 100000, iw.data(), 100000);
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(err, 0.0);
    EXPECT_EQ(it, 77);
}

TEST(Gmres, RestartsConvergeToTheSolution) {
    // ILU(0) on a 2-D diffusion problem needs more than one cycle; the
    // cycles restart from the carried residual without recomputing b - A x.
    const Triplets t = kxtest::convdiff2d(30, 30, 0.0);
    const std::vector<double> b = rhs_of(t, 5);
    std::vector<double> ref;
    ASSERT_TRUE(kxtest::dgesv_solve(t, b, ref));
    const Result r = run(Drv::gmres, t, b, 1e-10, 2000);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_GT(r.iter, 30);
    EXPECT_LT(kxtest::rel_diff(r.x, ref), 1e-7);
}

TEST(Logs, IterationLogLayouts) {
    const Triplets t = kxtest::poisson1d(3);
    const std::vector<double> b = {1.0, 0.0, 0.0};
    std::ostringstream log;
    run(Drv::bicg, t, b, 1e-8, 10, {}, 0, 0, &log);
    std::istringstream in(log.str());
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    std::getline(in, l3);
    EXPECT_EQ(l1, " Preconditioned BiConjugate Gradient for N, ITOL =     3    1");
    EXPECT_EQ(l2, " ITER   Error Estimate            Alpha             Beta");
    EXPECT_EQ(l3, "    0    0.1000000E+01    0.0000000E+00    0.0000000E+00");
    log.str("");
    run(Drv::bicgstab, t, b, 1e-8, 10, {}, 0, 0, &log);
    std::istringstream in2(log.str());
    std::getline(in2, l1);
    std::getline(in2, l2);
    std::getline(in2, l3);
    EXPECT_EQ(l1, " Preconditioned BiConjugate Gradient Stabilized for N, ITOL =     3    2");
    EXPECT_EQ(l3, "    0    1.0000000E+00    1.0000000E+00    0.0000000E+00    1.0000000E+00");
}

// A 3 x 3 system on which BiCGSTAB with b = e1 loses its previous rho.
static DenseOp rho_breakdown_system() {
    DenseOp op;
    op.n = 3;
    op.a = {2.0, 1.0, -1.0, 1.0, 3.0, 0.0, 1.0, 0.0, 5.0};
    return op;
}

TEST(Kernels, BiCgStabPreviousRhoBreakdown) {
    // With b = e1 the first step leaves r1 with a zero first component, so
    // rho_2 = r^.r1 = 0 exactly; iteration 2 still runs (alpha = 0) and
    // iteration 3 stops on the vanished previous rho.
    const DenseOp op = rho_breakdown_system();
    const std::vector<double> b = {1.0, 0.0, 0.0};
    std::vector<double> w(21), x(3, 0.0);
    double tol = 1e-10, err = 0.0;
    i64 it = 0, ierr = 0;
    dcgstb(3, b.data(), x.data(), op, tol, 10, it, err, ierr, nullptr, &w[0], &w[3], &w[6], &w[9], &w[12], &w[15],
           &w[18]);
    EXPECT_EQ(ierr, 5);
    EXPECT_EQ(it, 3);
    for (double v : x) EXPECT_TRUE(std::isfinite(v));
    // the iterate of iteration 2 and its true residual agree with ERR
    std::vector<double> ax(3);
    op.mv(x.data(), ax.data());
    double rn = 0.0;
    for (int i = 0; i < 3; ++i) rn += (b[i] - ax[i]) * (b[i] - ax[i]);
    EXPECT_NEAR(std::sqrt(rn), err, 1e-14);
}

TEST(Kernels, BiCgStabRestartsWhenItsShadowResidualIsOrthogonal) {
    // The system of the previous-rho breakdown: with the restart the flow
    // solve asks for, the vanished rho of iteration 2 starts the iteration
    // again from the iterate reached, and it converges to A^-1 b.
    const DenseOp op = rho_breakdown_system();
    const std::vector<double> b = {1.0, 0.0, 0.0};
    std::vector<double> w(21), x(3, 0.0);
    double tol = 1e-12, err = 0.0;
    i64 it = 0, ierr = 0;
    dcgstb(3, b.data(), x.data(), op, tol, 10, it, err, ierr, nullptr, &w[0], &w[3], &w[6], &w[9], &w[12], &w[15],
           &w[18], true);
    EXPECT_EQ(ierr, 0);
    EXPECT_LE(err, 1e-12);
    // A^-1 b by Cramer's rule: det A = 2*15 - 1*5 + (-1)*(-3) = 28
    const std::vector<double> want = {15.0 / 28.0, -5.0 / 28.0, -3.0 / 28.0};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], 1e-11);
}

// A non-finite value ends every solver at once with its breakdown code, where
// a NaN fails every comparison and would otherwise run it to the iteration
// limit. The operator is the well-conditioned matrix of a small
// convection-diffusion problem whose products turn non-finite (NaN or
// infinity in one component) from the m-th product on; the kernels must not
// ask for another product after that one.
struct TurnsNonFinite final : Operator {
    DenseOp a;
    i64 from = 1;
    double bad = std::nan("");
    mutable i64 calls = 0;
    void spoil(double* y) const {
        if (++calls >= from) y[0] = bad;
    }
    void mv(const double* x, double* y) const override {
        a.mv(x, y);
        spoil(y);
    }
    void mtv(const double* x, double* y) const override {
        a.mtv(x, y);
        spoil(y);
    }
    void solve(const double* b, double* x) const override { a.solve(b, x); }
    void solve_t(const double* b, double* x) const override { a.solve_t(b, x); }
};

TEST(Kernels, NonFiniteValuesEndEveryKernelAtTheFirstOne) {
    const Triplets t = kxtest::convdiff2d(4, 4, 3.0);
    const i64 n = t.n;
    DenseOp dense;
    dense.n = n;
    const std::vector<double> cm = kxtest::dense(t);   // column-major
    dense.a.resize(cm.size());
    for (i64 i = 0; i < n; ++i)
        for (i64 j = 0; j < n; ++j) dense.a[static_cast<std::size_t>(i * n + j)] = cm[static_cast<std::size_t>(j * n + i)];
    const std::vector<double> b = rhs_of(t, 2);
    const i64 itmax = 400;
    struct Kernel {
        const char* what;
        i64 code;          // the kernel's breakdown code
        bool keeps_x;      // x stays the last finite iterate
    };
    const Kernel kernels[] = {{"dbcg", 6, true}, {"dcgs", 6, false}, {"dcgstb", 6, true}, {"dgmres", 2, true}};
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()})
        for (const i64 from : {1, 2, 3, 4, 7}) {
            for (const Kernel& k : kernels) {
                SCOPED_TRACE(std::string(k.what) + " non-finite from product " + std::to_string(from) + " (" +
                             std::to_string(bad) + ")");
                TurnsNonFinite op;
                op.a = dense;
                op.from = from;
                op.bad = bad;
                std::vector<double> x(static_cast<std::size_t>(n), 0.0), w(static_cast<std::size_t>(7 * n));
                std::vector<double> seg(static_cast<std::size_t>(gmres_real_need(n, 30)));
                auto v = [&](int q) { return w.data() + q * n; };
                double tol = 1e-300, err = 0.0;   // never met: only the non-finite value ends the solve
                i64 it = -1, ierr = -1;
                const std::string name = k.what;
                if (name == "dbcg") {
                    dbcg(n, b.data(), x.data(), op, tol, itmax, it, err, ierr, nullptr, v(0), v(1), v(2), v(3), v(4), v(5));
                } else if (name == "dcgs") {
                    dcgs(n, b.data(), x.data(), op, tol, itmax, it, err, ierr, nullptr, v(0), v(1), v(2), v(3), v(4), v(5),
                         v(6));
                } else if (name == "dcgstb") {
                    dcgstb(n, b.data(), x.data(), op, tol, itmax, it, err, ierr, nullptr, v(0), v(1), v(2), v(3), v(4),
                           v(5), v(6));
                } else {
                    std::vector<i64> ctrl = {30, 30, 0, -1, itmax / 30, 0, 0};
                    dgmres(n, b.data(), x.data(), op, tol, it, err, ierr, nullptr, nullptr, nullptr, seg.data(),
                           static_cast<i64>(seg.size()), ctrl.data());
                }
                EXPECT_EQ(ierr, k.code);
                EXPECT_EQ(op.calls, from) << "products asked for after the first non-finite one";
                EXPECT_LE(it, from);
                if (k.keeps_x) {
                    for (double xi : x) EXPECT_TRUE(std::isfinite(xi));
                }
            }
        }
}

TEST(Drivers, ANonFiniteMatrixEntryEndsEveryDriverAtOnce) {
    // the matrix of a flow Jacobian that a property routine spoilt with a NaN
    // (or an infinity) in one entry; the ILU(0) factors carry it
    const Triplets t0 = kxtest::convdiff2d(10, 10, 5.0);
    const std::vector<double> b = rhs_of(t0, 1);
    struct Want {
        Drv d;
        i64 ierr;
    };
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Triplets t = t0;
        for (std::size_t k = 0; k < t.co.size(); ++k)
            if (t.irn[k] == 45 && t.icn[k] == 46) t.co[k] = bad;
        for (const Want w : {Want{Drv::bicg, 6}, Want{Drv::cgs, 6}, Want{Drv::bicgstab, 6}, Want{Drv::gmres, 2}}) {
            const Result r = run(w.d, t, b, 1e-12, 500);
            EXPECT_EQ(r.ierr, w.ierr) << name(w.d) << " " << bad;
            EXPECT_LE(r.iter, 1) << name(w.d) << " " << bad;
        }
    }
}
