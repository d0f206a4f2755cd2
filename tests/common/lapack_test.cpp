// The dense-solve wrapper hands back LAPACK's status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

// Small systems are solved without the library: against the library's own
// routine on systems that need row exchanges, with a leading dimension
// larger than the order, and against a known solution of a badly scaled
// system (a Hilbert matrix of order 8, x = 1).
TEST(Dgesv, SmallSystemsAgreeWithTheLibrary) {
    std::uint64_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    };
    for (int n : {1, 2, 3, 6, 13, 40, 64}) {
        const int lda = n + 3;
        std::vector<double> a(static_cast<std::size_t>(lda * n)), b(static_cast<std::size_t>(n));
        for (auto& v : a) v = rnd();
        for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i)] *= 1e-3;   // a small first column: pivoting
        for (auto& v : b) v = rnd();
        std::vector<double> a2 = a, b2 = b;
        std::vector<int> p(static_cast<std::size_t>(n)), p2(p);
        ASSERT_EQ(kx::dgesv(n, a.data(), lda, p.data(), b.data()), 0) << n;
        int info = 0, one = 1, nn = n, ld = lda;
        dgesv_(&nn, &one, a2.data(), &ld, p2.data(), b2.data(), &nn, &info);
        ASSERT_EQ(info, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(b[static_cast<std::size_t>(i)], b2[static_cast<std::size_t>(i)],
                        1e-10 * (1.0 + std::fabs(b2[static_cast<std::size_t>(i)])))
                << n << " " << i;
    }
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
