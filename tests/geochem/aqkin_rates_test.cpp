// Aqueous kinetic rate forms: each affinity code against its formula and the
// cardinal-temperature rate constant at its defining points.
#include <gtest/gtest.h>

#include <cmath>

#include "geochem/aqkin_rates.hpp"

using namespace kx;
using namespace kx::geochem;

TEST(AqkinForms, AffinityFactorOfEachCode) {
    struct Case {
        i64 code;
        double l, theta, expect;
    };
    const Case cases[] = {
        {0, 2.0, 1.0, 1.0},
        {1, -1.0, 0.5, 1.0 - std::pow(10.0, -0.5)},
        {1, 0.5, 1.0, 1.0 - std::pow(10.0, 0.5)},
        {2, 0.5, 2.0, -std::pow(1.0 - std::pow(10.0, -1.0), 2.0)},
        {2, -0.5, 2.0, 1.0 - std::pow(10.0, -1.0)},
        {3, 3.0, 1.0, 3.0 / 4.0},
        {3, -3.0, 1.0, -3.0 / 4.0},
        {3, 1e6, 1.0, 1e6 / (1.0 + 1e6)},      // tends to +1
        {3, 0.0, 0.0, 0.0},                    // equilibrium with theta = 0 is 0, not 0/0
        {3, 0.0, 1.0, 0.0},
        {4, 0.1, 1.0, 0.0},
        {4, -0.1, 1.0, 1.0 - std::pow(10.0, -0.1)},
        {7, 5.0, 1.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(aqkin_affinity(c.code, c.l, c.theta), c.expect) << c.code << " " << c.l;
}

TEST(AqkinForms, CardinalTemperatureRateConstant) {
    const double kopt = 2e-5, tmax = 45.0, tmin = 5.0, topt = 30.0;
    EXPECT_NEAR(cardinal_k(kopt, tmax, tmin, topt, topt), kopt, 1e-18);
    EXPECT_EQ(cardinal_k(kopt, tmax, tmin, topt, tmin), 0.0);
    EXPECT_EQ(cardinal_k(kopt, tmax, tmin, topt, tmax), 0.0);
    EXPECT_EQ(cardinal_k(kopt, tmax, tmin, topt, 4.0), 0.0);
    EXPECT_EQ(cardinal_k(kopt, tmax, tmin, topt, 46.0), 0.0);
    // between the cardinal points the constant rises to k_opt and falls again
    const double t = 20.0;
    EXPECT_GT(cardinal_k(kopt, tmax, tmin, topt, t), 0.0);
    EXPECT_LT(cardinal_k(kopt, tmax, tmin, topt, t), kopt);
    EXPECT_LT(cardinal_k(kopt, tmax, tmin, topt, 40.0), kopt);
    EXPECT_GT(cardinal_k(kopt, tmax, tmin, topt, 40.0), 0.0);
}
