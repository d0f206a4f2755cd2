/*
 * Tests the sort, the conversion from triplets to column format, the ILU(0) factorisation and its
 * solves, and the check of work array lengths. Most ILU tests go through factor(), which copies a
 * triplet matrix, lets driver_frame convert and factor the copy, and keeps the work arrays that
 * the solves read. The results are compared with a dense solve, with products of the untouched
 * triplets, or with the factors multiplied out again. Row, column and position numbers count from
 * 1, so C++ subscripts subtract 1.
 */
#include "solvers/column_storage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <sstream>

#include "systems.hpp"

using namespace kx::solvers;
using kxtest::Triplets;
using kx::i64;

namespace {

// Column-format copy of t with its ILU(0) factors laid out as the drivers do.
struct Factored {
    i64 n = 0, nz = 0;
    // Triplets on entry to driver_frame; afterwards irn holds row numbers column by column and icn
    // the start of each column.
    std::vector<i64> irn, icn, iwork;
    std::vector<double> co, rwork;
    FrameResult fr;
    // The operator holds pointers into this object's vectors and copies nothing, so the Factored
    // must outlive it and its vectors must not be resized meanwhile.
    IluOperator op() const {
        IluOperator o;
        o.n = n;
        o.nz = nz;
        o.irn = irn.data();
        o.icn = icn.data();
        o.co = co.data();
        o.f = IluFactors::from_work(n, rwork.data(), iwork.data());
        return o;
    }
};

// The copies are needed because driver_frame reorders its matrix arrays in place; t stays as
// given, so tests can compare against it.
Factored factor(const Triplets& t) {
    Factored f;
    f.n = t.n;
    f.nz = t.nz();
    f.irn = t.irn;
    // The n + 1 column starts overwrite icn and can outnumber the entries: a diagonal matrix with
    // n = nz = 3 needs 4 of them, hence the padding.
    f.icn = t.icn_padded();
    f.co = t.co;
    f.rwork.resize(static_cast<std::size_t>(f.nz + 9 * f.n + 10));
    f.iwork.resize(static_cast<std::size_t>(f.nz + 4 * f.n + 13));
    i64 iter = 0, ierr = 0;
    double err = 0.0;
    const bool ok = driver_frame(f.n, f.nz, f.irn.data(), f.icn.data(), f.co.data(), 11, 7 * f.n, f.rwork.data(),
                                 static_cast<i64>(f.rwork.size()), f.iwork.data(), static_cast<i64>(f.iwork.size()),
                                 iter, err, ierr, nullptr, f.fr);
    // ASSERT_TRUE cannot be used in a function that returns a value, so after a failure here the
    // calling test still runs on.
    EXPECT_TRUE(ok);
    return f;
}

// Random non-symmetric sparse matrix with a full diagonal.
Triplets random_sparse(i64 n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<i64> pick(1, n);
    Triplets t;
    t.n = n;
    // The diagonal lies between 5 and 7 while other entries stay within 1 in size, which keeps the
    // pivots well away from zero.
    for (i64 i = 1; i <= n; ++i) t.add(i, i, 6.0 + u(gen));
    std::vector<std::pair<i64, i64>> seen;
    for (i64 k = 0; k < 4 * n; ++k) {
        const i64 i = pick(gen), j = pick(gen);
        // Repeated positions are skipped, so each pattern position has one triplet and a matrix
        // may end up with fewer than 4n off-diagonal entries.
        if (i == j || std::find(seen.begin(), seen.end(), std::make_pair(i, j)) != seen.end()) continue;
        seen.emplace_back(i, j);
        t.add(i, j, u(gen));
    }
    // shuffle the triplet order
    std::vector<std::size_t> perm(t.co.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), gen);
    Triplets s;
    s.n = n;
    for (std::size_t p : perm) s.add(t.irn[p], t.icn[p], t.co[p]);
    return s;
}

double dotv(const std::vector<double>& a, const std::vector<double>& b) {
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}

}  // namespace

// Both companions are computed from the key (3 carries 30 and 3.5), so a pair separated from its
// key shows up after sorting. Equal keys carry equal companions, so the order among ties is not
// tested.
TEST(Sort, QuicksortOrdersAndCarriesCompanions) {
    struct Case {
        std::vector<i64> ix;
        i64 kflag;
    };
    std::mt19937 gen(3);
    std::vector<i64> big(500);
    for (auto& v : big) v = std::uniform_int_distribution<i64>(-50, 50)(gen);   // many ties
    const Case cases[] = {{{3, 1, 2}, -1}, {{5, 1, 4, 2, 3}, 1}, {{2, 2, 1, 1}, 1}, {big, 1}, {big, -1}};
    for (const auto& c : cases) {
        std::vector<i64> ix = c.ix, iy(ix.size());
        std::vector<double> z(ix.size());
        for (std::size_t k = 0; k < ix.size(); ++k) {
            iy[k] = ix[k] * 10;
            z[k] = static_cast<double>(ix[k]) + 0.5;
        }
        qs2i1d(ix.data(), iy.data(), z.data(), static_cast<i64>(ix.size()), c.kflag, nullptr);
        std::vector<i64> want = c.ix;
        if (c.kflag == 1) std::sort(want.begin(), want.end());
        else std::sort(want.begin(), want.end(), std::greater<>());
        EXPECT_EQ(ix, want);
        for (std::size_t k = 0; k < ix.size(); ++k) {
            EXPECT_EQ(iy[k], ix[k] * 10);
            EXPECT_EQ(z[k], static_cast<double>(ix[k]) + 0.5);
        }
    }
}

// A count of 0 and a control of 2 must each log their message and leave the data alone; a sort
// with control 1 would have turned {2, 1} into {1, 2}.
TEST(Sort, QuicksortRejectsBadArguments) {
    std::vector<i64> ix = {2, 1}, iy = {0, 0};
    std::vector<double> z = {0, 0};
    std::ostringstream log;
    qs2i1d(ix.data(), iy.data(), z.data(), 0, 1, &log);
    EXPECT_EQ(log.str(), "\nQS2I1D- the number of values to be sorted was NOT POSITIVE.\n");
    // Empties the log so that the next comparison sees the second message alone.
    log.str("");
    qs2i1d(ix.data(), iy.data(), z.data(), 2, 2, &log);
    EXPECT_EQ(log.str(), "\nQS2I1D- the sort control parameter, k, was not 1 OR -1.\n");
    EXPECT_EQ(ix, (std::vector<i64>{2, 1}));
}

TEST(ColumnFormat, ConversionPutsDiagonalFirstThenRowsAscending) {
    // 3 x 3 with 7 entries in scrambled order
    Triplets t;
    t.n = 3;
    t.add(3, 1, 31);
    t.add(2, 2, 22);
    t.add(1, 3, 13);
    t.add(1, 1, 11);
    t.add(3, 3, 33);
    t.add(2, 1, 21);
    t.add(3, 2, 32);
    std::vector<i64> irn = t.irn, icn = t.icn_padded();
    std::vector<double> co = t.co;
    ds2y(3, 7, irn.data(), icn.data(), co.data(), 0, nullptr);
    // Column j fills positions icn[j-1] to icn[j] - 1: column 1 has 1 to 3, column 2 has 4 and 5,
    // column 3 has 6 and 7, and the closing 8 is nz + 1.
    EXPECT_EQ(std::vector<i64>(icn.begin(), icn.begin() + 5), (std::vector<i64>{1, 4, 6, 8, 0}));
    EXPECT_EQ(irn, (std::vector<i64>{1, 2, 3, 2, 3, 3, 1}));
    // Each value spells its row and column, so 13 after 33 shows the diagonal placed ahead of the
    // smaller row 1.
    EXPECT_EQ(co, (std::vector<double>{11, 21, 31, 22, 32, 33, 13}));
    // a second conversion recognises the column format and changes nothing
    const auto irn2 = irn;
    const auto co2 = co;
    ds2y(3, 7, irn.data(), icn.data(), co.data(), 0, nullptr);
    EXPECT_EQ(irn, irn2);
    EXPECT_EQ(co, co2);
}

TEST(Ilu, DiagonalMatrixGivesReciprocalsAndNoTriangles) {
    Triplets t;
    t.n = 3;
    t.add(1, 1, 2.0);
    t.add(2, 2, -4.0);
    t.add(3, 3, 0.5);
    Factored f = factor(t);
    EXPECT_EQ(f.fr.nl, 0);
    EXPECT_EQ(f.fr.nu, 0);
    const std::vector<double> b = {1.0, 1.0, 1.0};
    std::vector<double> x(3);
    dslui(3, b.data(), x.data(), f.rwork.data(), f.iwork.data());
    // Powers of two have exact reciprocals, so exact comparison is sound here.
    EXPECT_EQ(x, (std::vector<double>{0.5, -0.25, 2.0}));
}

TEST(Ilu, ExactOnTridiagonalMatrices) {
    // ILU(0) has no fill to drop on a tridiagonal matrix: M = A.
    for (const Triplets& t : {kxtest::poisson1d(40), kxtest::convdiff2d(25, 1, 3.0)}) {
        std::vector<double> b(static_cast<std::size_t>(t.n));
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(0.3 * static_cast<double>(i)) + 0.1;
        std::vector<double> ref;
        ASSERT_TRUE(kxtest::dgesv_solve(t, b, ref));
        Factored f = factor(t);
        std::vector<double> x(b.size()), xt(b.size());
        dslui(t.n, b.data(), x.data(), f.rwork.data(), f.iwork.data());
        EXPECT_LT(kxtest::rel_diff(x, ref), 1e-13);
        // and the transposed solve inverts A^T
        Triplets tt = t;
        std::swap(tt.irn, tt.icn);
        ASSERT_TRUE(kxtest::dgesv_solve(tt, b, ref));
        // f still holds the factors of A, not of tt; the transposed solve has to work from those.
        dsluti(t.n, b.data(), xt.data(), f.rwork.data(), f.iwork.data());
        EXPECT_LT(kxtest::rel_diff(xt, ref), 1e-13);
    }
}

TEST(Ilu, ProductsAndSolvesSatisfyTheAdjointIdentities) {
    const Triplets t = random_sparse(60, 11);
    Factored f = factor(t);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> x(60), y(60), ax(60), aty(60), mx(60), mty(60);
    for (auto& v : x) v = u(gen);
    for (auto& v : y) v = u(gen);
    dsmv(60, x.data(), ax.data(), f.nz, f.irn.data(), f.icn.data(), f.co.data());
    dsmtv(60, y.data(), aty.data(), f.nz, f.irn.data(), f.icn.data(), f.co.data());
    // the column-format product equals the product of the original triplets
    EXPECT_LT(kxtest::rel_diff(ax, kxtest::matvec(t, x)), 1e-15);
    // y.(A x) = (A^T y).x for any x and y, so this ties dsmtv to dsmv; the same identity with M^-1
    // ties dsluti to dslui below.
    EXPECT_NEAR(dotv(y, ax), dotv(aty, x), 1e-12);
    dslui(60, x.data(), mx.data(), f.rwork.data(), f.iwork.data());
    dsluti(60, y.data(), mty.data(), f.rwork.data(), f.iwork.data());
    EXPECT_NEAR(dotv(y, mx), dotv(mty, x), 1e-12);
    // M^-1 really inverts the product of the factors: (I+L) D (I+U) (M^-1 x) = x
    const IluOperator op = f.op();
    std::vector<double> w(60);
    // apply (I+U), D, (I+L) to mx, each in place in the order that reads only unchanged words
    std::vector<double> z = mx;
    // U is stored by columns. Column j changes only rows above j, so with j ascending z[j-1] is
    // still unchanged when it is read.
    for (i64 j = 2; j <= 60; ++j)
        for (i64 p = op.f.ju[j - 1]; p < op.f.ju[j]; ++p) z[static_cast<std::size_t>(op.f.iu[p - 1] - 1)] += op.f.u[p - 1] * z[static_cast<std::size_t>(j - 1)];
    // dinv holds the reciprocals of D, so dividing by it multiplies by D.
    for (i64 i = 0; i < 60; ++i) z[static_cast<std::size_t>(i)] /= op.f.dinv[i];
    // L is stored by rows. Row i reads only entries before i, so going from the last row up reads
    // them before they change.
    for (i64 i = 60; i >= 2; --i)
        for (i64 p = op.f.il[i - 1]; p < op.f.il[i]; ++p) z[static_cast<std::size_t>(i - 1)] += op.f.l[p - 1] * z[static_cast<std::size_t>(op.f.jl[p - 1] - 1)];
    EXPECT_LT(kxtest::rel_diff(z, x), 1e-13);
}

TEST(Ilu, FactorsMatchTheOriginalMatrixOnItsPattern) {
    // ILU(0) reproduces A exactly at every position of A's pattern.
    const Triplets t = random_sparse(30, 2);
    Factored f = factor(t);
    const IluOperator op = f.op();
    const i64 n = 30;
    std::vector<double> L(n * n, 0.0), U(n * n, 0.0), D(n);
    for (i64 i = 1; i <= n; ++i) {
        L[(i - 1) * n + (i - 1)] = 1.0;
        U[(i - 1) * n + (i - 1)] = 1.0;
        D[i - 1] = 1.0 / op.f.dinv[i - 1];
        // The same i is a row for L and a column for U, as il delimits rows and ju columns; both
        // dense arrays are column-major, hence the swapped subscripts.
        for (i64 p = op.f.il[i - 1]; p < op.f.il[i]; ++p) L[(op.f.jl[p - 1] - 1) * n + (i - 1)] = op.f.l[p - 1];
        for (i64 p = op.f.ju[i - 1]; p < op.f.ju[i]; ++p) U[(i - 1) * n + (op.f.iu[p - 1] - 1)] = op.f.u[p - 1];
    }
    const std::vector<double> a = kxtest::dense(t);
    // Only positions of A's pattern are compared: elsewhere the product L D U may hold fill that
    // ILU(0) dropped.
    for (std::size_t k = 0; k < t.co.size(); ++k) {
        const i64 i = t.irn[k], j = t.icn[k];
        double m = 0.0;
        for (i64 q = 1; q <= n; ++q) m += L[(q - 1) * n + (i - 1)] * D[q - 1] * U[(j - 1) * n + (q - 1)];
        EXPECT_NEAR(m, a[(j - 1) * n + (i - 1)], 1e-12) << "at (" << i << "," << j << ")";
    }
}

TEST(WorkCheck, ShortArraysSetTheErrorTriple) {
    struct Case {
        i64 liw, lrw, ierr;
    };
    // With 17 integer and 9 real words required, the cases are one integer word short, one real
    // word short, and exactly enough.
    for (const Case c : {Case{16, 100, 1}, Case{17, 8, 1}, Case{17, 9, 0}}) {
        // The start values are markers: ierr must be overwritten even on success, while iter and
        // err must keep 5 and 0.25 unless the check fails.
        i64 ierr = -7, iter = 5;
        double err = 0.25;
        dchkw("DSLUBC", 17, c.liw, 9, c.lrw, ierr, iter, err);
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(iter, c.ierr == 1 ? 0 : 5);
        EXPECT_EQ(err, c.ierr == 1 ? 1.79769313486231e+308 : 0.25);
    }
}
