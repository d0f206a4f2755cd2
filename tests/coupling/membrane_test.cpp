#include <gtest/gtest.h>

#include <cmath>

#include "coupling/membrane.hpp"

namespace kx::coupling {
namespace {

TEST(Membrane, ActivityTermBalancesAtTheOsmoticPressure) {
    // pi = -(R T / V_w) ln a_w with R = 0.083144 L bar/(mol K), V_w = 0.018 L/mol.
    const double t = 298.15, aw = 0.98;
    const double pi_bar = -(0.083144 * t / 0.018) * std::log(aw);
    EXPECT_NEAR(pi_bar, 27.8, 0.05);
    // A solution side at 1 bar + pi has the same drive as pure water at 1 bar.
    EXPECT_NEAR(membrane_aterm((1.0 + pi_bar) * 1e5, t, aw, 1.0), membrane_aterm(1e5, t, 1.0, 1.0), 1e-12);
    // Below pi the solution side has the lower term: water moves towards it.
    EXPECT_LT(membrane_aterm(1e5, t, aw, 1.0), membrane_aterm(1e5, t, 1.0, 1.0));
    EXPECT_EQ(membrane_aterm(1e5, t, aw, 0.0), 1.0);   // no solution: finite, neutral
    EXPECT_TRUE(std::isfinite(membrane_aterm(1e5, t, aw, 0.0)));
}

TEST(Membrane, PassesRestartFromTheStepCopyAndTotalsDoNotAccumulate) {
    std::vector<MembraneBlock> b(3);
    for (auto& x : b) { x.utold_w = 55.0; x.phisl = 0.2; x.volume = 2.0; x.aterm = 1.0; }
    b[0].ut_w = 54.0;                       // loses water
    b[1].ut_w = 56.0; b[1].permeate = true; // gains water
    b[2].ut_w = 60.0; b[2].volume = 1e21;   // boundary: nothing
    const std::vector<double> start{1.0, 2.0, 3.0};
    std::vector<double> cumul;
    MembranePass p;
    for (int pass = 0; pass < 3; ++pass) p = membrane_pass(b, 10.0, start, cumul);
    const double r1 = 0.2 * 18.015 * 1.0;
    EXPECT_NEAR(p.source[1], r1, 1e-12);
    EXPECT_NEAR(p.source[0], -r1, 1e-12);
    EXPECT_EQ(p.source[2], 0.0);
    EXPECT_NEAR(cumul[1], 2.0 + 2.0 * r1, 1e-12);   // one increment, not three
    EXPECT_EQ(cumul[2], 3.0);
    EXPECT_NEAR(p.total, r1 * 2.0 / 10.0, 1e-12);
    EXPECT_NEAR(p.litres_day, r1 * 2.0 / 10.0 / 1.0 * 86400.0, 1e-9);   // density 1 kg/L
    b[0].ut_w = -1.0;                       // non-positive water after transport
    p = membrane_pass(b, 10.0, start, cumul);
    EXPECT_EQ(p.ut_w[0], 1e-6);
    // a block too dry for transport keeps its plain total: no water from the term's scaling
    b[0].ut_w = b[0].utold_w = 55.0;
    b[0].aterm = 1.0 / 56.0;
    b[0].solved = false;
    p = membrane_pass(b, 10.0, start, cumul);
    EXPECT_EQ(p.ut_w[0], 55.0);
    EXPECT_EQ(p.source[0], 0.0);
    EXPECT_EQ(cumul[0], 1.0);
    EXPECT_TRUE(membrane_on(2) && membrane_on(1) && !membrane_on(0));
}

}  // namespace
}  // namespace kx::coupling
