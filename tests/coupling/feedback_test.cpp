// Porosity, permeability, capillary-scaling, surface-area and tortuosity laws
// against closed-form values worked out by hand from each law.
#include <gtest/gtest.h>

#include <cmath>

#include "coupling/diffusion.hpp"
#include "coupling/feedback.hpp"

using namespace kx;
using namespace kx::coupling;

namespace {
struct PermCase {
    const char* what;
    i64 law;
    double phi, phi0, a, b;
    double k0, kcur;
    double expect;   // every direction with k0 > 0
};

double rel(double x, double y) { return std::fabs(x - y) / std::max(std::fabs(y), 1e-300); }
}  // namespace

TEST(PorosityFeedback, VolumeChangeAndFloor) {
    // 0.01 mol/L lost of a mineral of 0.05 L/mol opens 5e-4 of the medium
    EXPECT_NEAR(porosity_update(0.1, (0.0 - 0.01) * 0.05), 0.1005, 1e-15);
    EXPECT_EQ(porosity_update(0.1, 0.2), 1e-30);
}

TEST(PermeabilityLaws, TableOfClosedForms) {
    const double k0 = 1e-12;
    const double e0 = std::cbrt(12 * 2.0 * k0);   // fracture aperture term of law 4 with b = 2
    const PermCase cases[] = {
        {"Kozeny-Carman porosity gain", 1, 0.12, 0.1, 0.05, 0, k0, k0, k0 * std::pow(1.2, 3) * std::pow(0.9 / 0.88, 2)},
        {"Kozeny-Carman below its floor a", 1, 0.01, 0.1, 0.05, 0, k0, k0,
         k0 * std::pow(0.5, 3) * std::pow(0.9 / 0.95, 2)},
        {"Kozeny-Carman unchanged porosity", 1, 0.1, 0.1, 0.0, 0, k0, 3e-13, k0},
        {"cubic", 3, 0.15, 0.1, 0.0, 0, k0, k0, k0 * 1.5 * 1.5 * 1.5},
        {"fracture cubic law gain", 4, 0.11, 0.1, 1e-5, 2.0, k0, k0,
         std::pow(e0 + 1e-5 * 0.1, 3) / (12 * 2.0)},
        {"fracture closed", 4, 0.0, 0.1, 1.0, 2.0, k0, k0, kPermMin},
        {"critical porosity below", 5, 0.1, 0.2, 0.5, 2.0, k0, k0, kPermMin},
        {"critical porosity above", 5, 0.15, 0.2, 0.5, 2.0, k0, k0, k0 * 0.25},
        {"critical porosity a = 1 leaves k", 5, 0.25, 0.2, 1.0, 2.0, k0, 7e-13, 7e-13},
        {"two exponents at 0.1 uses a", 6, 0.1, 0.2, 2.0, 3.0, k0, k0, k0 * 0.25},
        {"two exponents above 0.1 uses b", 6, 0.1000001, 0.2, 2.0, 3.0, k0, k0, k0 * std::pow(0.1000001 / 0.2, 3)},
        {"all permeabilities at the floor stay", 1, 0.2, 0.1, 0, 0, k0, 1e-80, 1e-80},
        {"unknown law", 9, 0.2, 0.1, 0, 0, k0, 4e-13, 4e-13},
    };
    for (const auto& c : cases) {
        double k[4] = {0, c.kcur, c.kcur, c.kcur}, kk0[4] = {0, c.k0, c.k0, c.k0}, kref[4] = {0, 5e-13, 5e-13, 5e-13};
        perm_law(c.law, c.phi, c.phi0, c.a, c.b, kk0, kref, k);
        for (int d = 1; d <= 3; ++d) EXPECT_LT(rel(k[d], c.expect), 1e-12) << c.what << " d=" << d << " k=" << k[d];
    }
}

TEST(PermeabilityLaws, ReferenceCopyZeroDirectionsAndPoreThroat) {
    double kref[4] = {0, 1e-13, 2e-13, 3e-13}, k0[4] = {0, 1e-12, 0.0, 1e-12};
    double k[4] = {0, 9, 9, 9};
    perm_law(0, 0.3, 0.1, 0, 0, k0, kref, k);
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(k[d], kref[d]);

    // a direction with k0 = 0 keeps its value under laws 1 to 4, takes the floor under 5 and 6
    for (i64 law : {1, 3, 4}) {
        double kk[4] = {0, 1e-12, 5e-14, 1e-12};
        perm_law(law, 0.12, 0.1, 0.05, 2.0, k0, kref, kk);
        EXPECT_EQ(kk[2], 5e-14) << law;
    }
    for (i64 law : {5, 6}) {
        double kk[4] = {0, 1e-12, 5e-14, 1e-12};
        perm_law(law, 0.12, 0.1, 0.5, 2.0, k0, kref, kk);
        EXPECT_EQ(kk[2], kPermMin) << law;
    }

    // pore-throat model: unchanged porosity returns k0; a gain raises k; a
    // negative grain base (throats fill the pores) gives a finite result
    const double a = 1.0, b = 1e-2;
    double kk[4] = {0, 1e-12, 1e-12, 1e-12}, kk0[4] = {0, 1e-12, 1e-12, 1e-12};
    perm_law(2, 0.1, 0.1, a, b, kk0, kref, kk);
    EXPECT_LT(rel(kk[1], 1e-12), 1e-12);
    perm_law(2, 0.11, 0.1, a, b, kk0, kref, kk);
    EXPECT_GT(kk[1], 1e-12);
    double big[4] = {0, 1.0, 1.0, 1.0};
    double kb[4] = {0, 1.0, 1.0, 1.0};
    perm_law(2, 0.011, 0.01, a, 10.0, big, kref, kb);
    EXPECT_TRUE(std::isfinite(kb[1]));
    EXPECT_GE(kb[1], kPermMin);
}

TEST(LeverettScaling, Examples) {
    const double per[4] = {0, 1e-12, 1e-12, 1e-12};
    const double same[4] = {0, 1e-12, 1e-12, 1e-12}, quarter[4] = {0, 2.5e-13, 2.5e-13, 2.5e-13};
    EXPECT_DOUBLE_EQ(leverett_factor(1, 0.2, 0.2, same, per), 1.0);
    EXPECT_NEAR(leverett_factor(1, 0.1, 0.2, quarter, per), std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(leverett_factor(2, 0.1, 0.2, quarter, per), std::pow(2.0, 0.33333333), 1e-14);
    EXPECT_NEAR(leverett_factor(3, 0.1, 0.2, quarter, per), std::pow(2.0, 0.45 + 0.033333333), 1e-14);
    EXPECT_EQ(leverett_factor(4, 0.1, 0.2, quarter, per), 1.0);
    // two directions without a material permeability: the third alone decides
    const double per1[4] = {0, 0, 0, 1e-12}, k1[4] = {0, 5, 7, 2.5e-13};
    EXPECT_NEAR(leverett_factor(1, 0.1, 0.2, k1, per1), std::sqrt(2.0), 1e-14);
    EXPECT_EQ(leverett_factor(1, 0.1, 0.0, quarter, per), 1.0);
}

TEST(SurfaceArea, AbsentMineralsGrainsAndFlags) {
    double ngrain = 0.0;
    // absent mineral: v_min stands for it, else 1e-15
    EXPECT_DOUBLE_EQ(mineral_area(0.0, 0.0, 0.01, 0.8, 1, 100.0, 0.0, 0.0, ngrain, 2.0), 0.01 * 2.0 * 100.0);
    EXPECT_DOUBLE_EQ(mineral_area(0.0, 0.0, 0.0, 0.8, 1, 100.0, 0.0, 0.0, ngrain, 2.0), 1e-15 * 2.0 * 100.0);
    // flag 3 without grains: A_s * c_A whatever the amount
    EXPECT_DOUBLE_EQ(mineral_area(0.3, 6.0, 0.0, 0.8, 3, 50.0, 0.0, 0.0, ngrain, 0.5), 25.0);
    // grains: N spheres of the fraction 0.125 v; absent mineral recounts N from r^3
    const double r = 1e-3, v = 0.02;
    ngrain = 10.0;
    const double b = 0.125 * v;
    const double got = mineral_area(v, 1.0, 0.0, 0.8, 1, 0.0, r, r * r * r, ngrain, 1.0);
    EXPECT_NEAR(got, v * 1.5707963268 / std::cbrt(b / 10.0), 1e-12 * got);
    ngrain = 10.0;
    const double got0 = mineral_area(0.0, 0.0, v, 0.8, 1, 0.0, r, 0.0, ngrain, 1.0);   // r^3 column left at 0
    EXPECT_NEAR(ngrain, b / (r * r * r), 1e-9 * ngrain);
    EXPECT_TRUE(std::isfinite(got0));
    EXPECT_NEAR(got0, v * 1.5707963268 / r, 1e-9 * got0);
}

TEST(Tortuosity, LawsAndClamps) {
    EXPECT_NEAR(tortuosity(1.0, 0.0, 0.3, 0.3, 0, 0), std::pow(0.3, 0.333333), 1e-15);
    EXPECT_NEAR(tortuosity(0.5, 0.0, 0.3, 0.3, 0, 0), std::pow(0.3, 0.333333) * std::pow(0.5, 2.333333), 1e-15);
    EXPECT_EQ(tortuosity(0.0, 0.0, 0.3, 0.3, 0, 0), 0.0);
    EXPECT_EQ(tortuosity(1.0000001, 0.0, 0.3, 0.3, 0, 0), 0.0);
    EXPECT_EQ(tortuosity(0.5, 0.7, 0.3, 0.3, 0, 0), 0.7);
    EXPECT_NEAR(tortuosity(1.0, -2.0, 0.2, 0.3, 1.5, 0.1), 2.0 * std::pow(0.5, 1.5), 1e-15);
    // below the critical porosity: no connected pore space
    EXPECT_EQ(tortuosity(1.0, -2.0, 0.05, 0.3, 1.5, 0.1), 0.0);
}

TEST(Swelling, FractionFollowsIonicStrength) {
    double iprev = 0.5, c = 0.0;
    ASSERT_TRUE(swell_block(0.2, 1.0, 0.3, iprev, c));
    EXPECT_NEAR(c, (0.5 - 0.2) * 0.3 / 1.0, 1e-15);
    EXPECT_EQ(iprev, 0.2);
    // a rise of the ionic strength shrinks the clay
    ASSERT_TRUE(swell_block(0.4, 1.0, 0.3, iprev, c));
    EXPECT_NEAR(c, 0.09 - 0.2 * 0.3, 1e-15);
    // at or above the reference strength nothing changes
    EXPECT_FALSE(swell_block(1.0, 1.0, 0.3, iprev, c));
}
