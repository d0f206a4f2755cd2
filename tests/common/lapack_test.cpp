// The dense-solve wrapper hands back LAPACK's status.
#include <gtest/gtest.h>

#include <cmath>

#include "common/lapack.hpp"

TEST(Dgesv, SolvesAndReportsSingularMatrices) {
    // column-major [[2, 1], [1, 3]] x = [3, 5] -> x = [0.8, 1.4]
    double a[4] = {2.0, 1.0, 1.0, 3.0};
    double b[2] = {3.0, 5.0};
    int ipiv[2];
    EXPECT_EQ(kx::dgesv(2, a, 2, ipiv, b), 0);
    EXPECT_NEAR(b[0], 0.8, 1e-15);
    EXPECT_NEAR(b[1], 1.4, 1e-15);
    // a zero column: U(2,2) = 0, the right-hand side is no solution
    double s[4] = {1.0, 2.0, 0.0, 0.0};
    double c[2] = {1.0, 1.0};
    EXPECT_EQ(kx::dgesv(2, s, 2, ipiv, c), 2);
}

// A badly scaled system with a known solution: a Hilbert matrix of order 8
// (condition number about 1.5e10) and x = 1.
TEST(Dgesv, SolvesABadlyScaledSystem) {
    const int n = 8;
    double h[n * n], x[n];
    int piv[n];
    for (int j = 0; j < n; ++j) {
        x[j] = 0.0;
        for (int i = 0; i < n; ++i) h[i + j * n] = 1.0 / (i + j + 1);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x[i] += 1.0 / (i + j + 1);
    ASSERT_EQ(kx::dgesv(n, h, n, piv, x), 0);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], 1.0, 1e-5) << i;   // condition number about 1.5e10
}
