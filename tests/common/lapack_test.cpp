// The dense-solve wrapper hands back LAPACK's status.
#include <gtest/gtest.h>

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
