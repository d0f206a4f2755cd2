// The CO2 reference equation and viscosity correlation behind the table tool,
// against the check values printed by Span and Wagner (1996, Tables 34 and 35)
// and Fenghour, Wakeham and Vesovic (1998, Table 13).
#include <gtest/gtest.h>

#include <cmath>

#include "fluid/co2_reference.hpp"

using namespace kx::fluid;

TEST(Co2Reference, SinglePhaseStatesOfSpanWagnerTable35) {
    struct Row {
        double T, pMPa, rho, h_kJ;
    };
    // Gas, dense gas, liquid, supercritical; printed to 5 significant digits.
    const Row rows[] = {{240, 0.05, 1.1084, -48.014},   {280, 0.5, 9.7568, -20.594},
                        {1100, 0.1, 0.48109, 883.69},   {290, 5, 148.41, -81.892},
                        {230, 1, 1128.97, -400.19},     {226.679, 50, 1229.78, -390.13},
                        {480, 10, 119.65, 133.66},      {1100, 100, 371.36, 887.14},
                        {327.673, 800, 1495.70, 164.96}};
    for (const Row& r : rows) {
        const double rho = co2ref::density(r.T, r.pMPa * 1e6);
        EXPECT_NEAR(rho, r.rho, 0.6e-4 * r.rho + 0.005) << r.T << " K " << r.pMPa << " MPa";
        const double h = co2ref::at(r.T, rho).h / 1000.0;
        EXPECT_NEAR(h, r.h_kJ, 0.006) << r.T << " K " << r.pMPa << " MPa";
    }
}

TEST(Co2Reference, SaturationLineOfSpanWagnerTable34) {
    struct Row {
        double T, psMPa, rl, rv, hl, hv;
    };
    const Row rows[] = {{216.592, 0.51796, 1178.46, 13.761, -426.74, -76.364},
                        {240, 1.2825, 1088.87, 33.295, -379.94, -70.293},
                        {260, 2.4188, 998.89, 64.417, -337.34, -70.862},
                        {280, 4.1607, 883.58, 121.74, -289.48, -80.840},
                        {300, 6.7131, 679.24, 268.58, -223.40, -119.70},
                        {304, 7.3555, 530.30, 406.42, -188.42, -158.84}};
    for (const Row& r : rows) {
        double rl = 0, rv = 0, ps = 0;
        ASSERT_TRUE(co2ref::saturation(r.T, rl, rv, ps)) << r.T;
        EXPECT_NEAR(ps / 1e6, r.psMPa, 0.6e-4 * r.psMPa) << r.T;
        EXPECT_NEAR(rl, r.rl, 0.006) << r.T;
        EXPECT_NEAR(rv, r.rv, 0.6e-4 * r.rv) << r.T;
        EXPECT_NEAR(co2ref::at(r.T, rl).h / 1000, r.hl, 0.006) << r.T;
        EXPECT_NEAR(co2ref::at(r.T, rv).h / 1000, r.hv, 0.6e-4 * std::fabs(r.hv)) << r.T;
    }
}

TEST(Co2Reference, PicksTheStablePhaseNearTheSaturationLine) {
    // 283.15 K, 5 MPa is compressed liquid (ps = 4.502 MPa): 868.631362 kg/m3, not the
    // metastable vapour root near 183 kg/m3; the reservoir-range states of the data file.
    struct Row {
        double T, pMPa, rho, h_kJ, eta;
    };
    const Row rows[] = {{283.15, 5, 868.631362, -282.1458, 84.2221},   {298.15, 0.101325, 1.807970, -0.9385, 14.9318},
                        {308.15, 8, 419.086518, -154.4884, 29.8425},   {313.15, 10, 628.611562, -193.7376, 47.8247},
                        {333.15, 20, 723.681927, -182.2796, 60.0424},  {373.15, 30, 661.866447, -115.0191, 54.0049},
                        {453.15, 0.1, 1.169390, 141.6500, 22.0366}};
    for (const Row& r : rows) {
        const double rho = co2ref::density(r.T, r.pMPa * 1e6);
        EXPECT_NEAR(rho, r.rho, 1e-6 * r.rho) << r.T;
        EXPECT_NEAR(co2ref::at(r.T, rho).h / 1000, r.h_kJ, 1e-4 + 1e-6 * std::fabs(r.h_kJ)) << r.T;
        EXPECT_NEAR(co2ref::viscosity(r.T, rho) * 1e6, r.eta, 1e-4) << r.T;
    }
}

TEST(Co2Reference, ViscosityOfFenghourTable13) {
    struct Row {
        double T, rho, eta;
    };
    // Printed to 4 significant digits; the near-critical point (304 K) includes the
    // critical enhancement left out here, so it is not in this table.
    const Row rows[] = {{220, 2.440, 11.06}, {300, 1.773, 15.02},     {800, 0.662, 35.09},
                        {220, 1194.86, 269.37}, {300, 1029.27, 132.55}, {800, 407.828, 48.74}};
    for (const Row& r : rows) EXPECT_NEAR(co2ref::viscosity(r.T, r.rho) * 1e6, r.eta, 0.006) << r.T << " " << r.rho;
    // Without the enhancement the 304 K point is 0.43 % low: 20.902 instead of 20.99.
    EXPECT_NEAR(co2ref::viscosity(304, 254.320) * 1e6, 20.902, 0.001);
}
