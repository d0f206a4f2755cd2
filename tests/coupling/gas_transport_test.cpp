/*
 * Checks the implicit gas diffusion step on two linked blocks by solving the assembled system
 * densely and comparing partial pressures with closed-form results. Each test builds blocks, has
 * matrixg_implicit assemble the triplets and, for decay, lets matrixg_decay alter that system
 * before the solve. Time stepping works only by copying each solution back into p_old.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "coupling/gas_transport.hpp"

namespace kx::coupling {
namespace {

// Dense solve of the triplet system (small test systems only).
std::vector<double> solve(const GasSystem& s) {
    const std::size_t n = s.rhs.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    // Triplet indices count from 1, and entries that share a position add up.
    for (std::size_t k = 0; k < s.co.size(); ++k) a[s.irn[k] - 1][s.icn[k] - 1] += s.co[k];
    for (std::size_t i = 0; i < n; ++i) a[i][n] = s.rhs[i];
    // Rows are never exchanged, so every pivot must be nonzero.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double m = a[j][i] / a[i][i];
            for (std::size_t k = i; k <= n; ++k) a[j][k] -= m * a[i][k];
        }
    std::vector<double> x(n);
    for (std::size_t i = n; i-- > 0;) {
        double v = a[i][n];
        for (std::size_t k = i + 1; k < n; ++k) v -= a[i][k] * x[k];
        x[i] = v / a[i][i];
    }
    return x;
}

GasBlock block(double p, double vol = 2.0) {
    GasBlock b;
    // Old and new gas content are equal, so storage changes through pressure alone.
    b.phisg = b.phisg_old = 0.3 * 0.8;
    b.sg = 0.8;
    b.g = b.g_old = 24.5;
    b.diff = 2e-5;
    b.p_old = p;
    b.volume = vol;
    return b;
}
const GasLink link12{1, 2, 0.5, 0.5, 1.0, 0.0, 0.0, 1.0};

double moles(const std::vector<GasBlock>& b, const std::vector<double>& p) {
    double m = 0;
    for (std::size_t n = 0; n < b.size(); ++n) m += b[n].volume * b[n].phisg * p[n] / b[n].g;
    return m;
}

TEST(GasTransport, UniformStaysUniformAndPulseEquilibratesConservingMoles) {
    std::vector<GasBlock> b{block(0.7), block(0.7)};
    auto p = solve(matrixg_implicit(b, {link12}, 3600.0, 1e-4));
    EXPECT_NEAR(p[0], 0.7, 1e-14);
    EXPECT_NEAR(p[1], 0.7, 1e-14);

    // All gas starts in the smaller block: (2 x 1.0 + 6 x 0.0) / 8 = 0.25 at equilibrium.
    b = {block(1.0, 2.0), block(0.0, 6.0)};
    const double m0 = moles(b, {1.0, 0.0});
    for (int step = 0; step < 400; ++step) {
        p = solve(matrixg_implicit(b, {link12}, 3600.0, 1e-4));
        EXPECT_NEAR(moles(b, p), m0, 1e-10 * m0);
        b[0].p_old = p[0];
        b[1].p_old = p[1];
    }
    EXPECT_NEAR(p[0], 0.25, 1e-6);   // volume-weighted mean
    EXPECT_NEAR(p[1], 0.25, 1e-6);
}

TEST(GasTransport, SaturationAtThresholdGivesAnIdentityRowAndNoCoupling) {
    std::vector<GasBlock> b{block(1.0), block(0.0)};
    b[1].sg = 1e-4;   // exactly the threshold
    const GasSystem s = matrixg_implicit(b, {link12}, 3600.0, 1e-4);
    // The triplets hold both diagonals first, then the two couplings.
    EXPECT_EQ(s.co[1], 1.0);
    EXPECT_EQ(s.co[2], 0.0);   // (1,2)
    EXPECT_EQ(s.co[3], 0.0);   // (2,1)
    EXPECT_DOUBLE_EQ(s.co[0], b[0].phisg / b[0].g);   // no diffusion into a gas-free block
}

TEST(GasTransport, DecayMatchesTheImplicitFactor) {
    std::vector<GasBlock> b{block(2.0), block(2.0)};
    const double lam = variable_decayconstant(std::log(0.1), 0.0, 298.15);   // 0.1 per day
    EXPECT_DOUBLE_EQ(lam, 0.1 / 86400.0);
    const double dt = 86400.0;
    GasSystem s = matrixg_implicit(b, {link12}, dt, 1e-4);
    matrixg_decay(s, b, {lam, lam}, dt);
    const auto p = solve(s);
    // Equal pressures cancel diffusion, leaving p (1 + lam dt) = p_old: 2 / 1.1 = 1.818, whereas
    // exponential decay would give 1.810.
    EXPECT_NEAR(p[0], 2.0 / (1.0 + 0.1), 1e-12);
    EXPECT_NEAR(p[1], 2.0 / (1.0 + 0.1), 1e-12);
}

}  // namespace
}  // namespace kx::coupling
