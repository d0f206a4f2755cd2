// Conductivity of rock filled with brine and CO2: the CO2 and brine
// conductivities against published values, the pore-shape mixing model's
// closed forms and limits, and the option logic of the connection routine.
#include <gtest/gtest.h>

#include <cmath>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/co2_reference.hpp"
#include "fluid/thermal_cond.hpp"

using namespace kx::fluid;

TEST(ThermalConductivity, Co2AndBrineAgainstPublishedValues) {
    // CO2 (Vesovic et al. 1990 / NIST): 25 C, 0.1 MPa 16.6 mW/(m K); 25 C, 10 MPa
    // (liquid, 817 kg/m3) 86.6 mW/(m K); 100 C, 0.1 MPa 22.3 mW/(m K).
    struct Row {
        double T, P, lam, tol;
    };
    for (const Row& r : {Row{25, 1e5, 0.0166, 0.03}, Row{25, 1e7, 0.0866, 0.08}, Row{100, 1e5, 0.0223, 0.05}}) {
        const double rho = co2ref::density(r.T + 273.15, r.P);
        EXPECT_NEAR(co2cond(r.T, rho), r.lam, r.tol * r.lam) << r.T << " " << r.P;
    }
    // Liquid water at 0.1 MPa (IAPWS 2011): 20 C 0.598, 80 C 0.670 W/(m K); salt lowers it.
    double lam = 0;
    ASSERT_TRUE(brinecond(20.0, 1e5, 0.0, lam));
    EXPECT_NEAR(lam, 0.598, 0.01 * 0.598);
    ASSERT_TRUE(brinecond(80.0, 1e5, 0.0, lam));
    EXPECT_NEAR(lam, 0.670, 0.015 * 0.670);
    double lam_b = 0;
    brinecond(80.0, 1e5, 0.2, lam_b);
    EXPECT_NEAR(lam_b, lam / 1.044, 1e-12);
    EXPECT_FALSE(brinecond(0.5, 1e5, 0.0, lam));
}

TEST(ThermalConductivity, PoreShapeMixing) {
    // Spherical pores: Maxwell-Eucken form by hand.
    const double ls = 3.0, lf = 0.6, phi = 0.2, r = lf / ls, e = 1 - r, f = 3 * e / (2 + r);
    EXPECT_NEAR(rz89(phi, 1.0, 0.0, ls, lf), ls * (r * f * phi + e * (1 - phi)) / (e * (1 - phi) + f * phi), 1e-14);
    // Limits: no porosity gives the rock, full porosity the fluid, equal
    // conductivities that conductivity (instead of 0/0).
    for (double a : {0.1, 1.0, 5.0}) {
        const double rm = a == 1.0 ? 0.0 : pore_depolarization(a);
        EXPECT_NEAR(rz89(0.0, a, rm, ls, lf), ls, 1e-12) << a;
        EXPECT_NEAR(rz89(1.0, a, rm, ls, lf), lf, 1e-12) << a;
        EXPECT_EQ(rz89(0.3, a, rm, 2.0, 2.0), 2.0) << a;
        // Between the series and parallel bounds.
        const double v = rz89(phi, a, rm, ls, lf);
        EXPECT_LT(v, (1 - phi) * ls + phi * lf) << a;
        EXPECT_GT(v, 1.0 / ((1 - phi) / ls + phi / lf)) << a;
    }
    // Depolarization factor of spheroids tends to 2/3 (sphere) from both sides.
    EXPECT_NEAR(pore_depolarization(0.999), 2.0 / 3.0, 1e-3);
    EXPECT_NEAR(pore_depolarization(1.001), 2.0 / 3.0, 1e-3);
}

namespace {
void two_materials(kx::Run& r, kx::i64 ie10) {
    r.drv.eosel.ie[10] = ie10;
    r.drv.solid.nm = 2;
    r.drv.soch[1] = "SAND1";
    r.drv.soch[2] = "SHALE";
    r.drv.solid.cwet[1] = 3.0;
    r.drv.soli.cdry[1] = 1.0;
    r.drv.solid.cwet[2] = 2.0;
    r.drv.soli.cdry[2] = 2.0;  // equal: keeps the assembly's values
}
}  // namespace

TEST(ThermalConductivity, ConnectionOptions) {
    ThcondState wet{0.0, 0.0, 0.1, 0.0, 50.0}, gas{0.4, 0.5, 0.1, 0.1, 50.0};
    // IE(10) = 0: unchanged.
    {
        kx::Run r;
        two_materials(r, 0);
        double c1 = 1.5, c2 = 2.5;
        thcond(r, wet, gas, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2);
        EXPECT_EQ(c1, 1.5);
        EXPECT_EQ(c2, 2.5);
    }
    // IE(10) = 1, spherical pores: a state without gas is the wet value.
    {
        kx::Run r;
        two_materials(r, 1);
        double c1 = 1.5, c2 = 2.5;
        thcond(r, wet, wet, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2);
        double lb = 0;
        brinecond(50.0, 1e6, 0.1, lb);
        EXPECT_NEAR(c1, rz89(0.2, 1.0, 0.0, 3.0, lb), 1e-12);
        EXPECT_EQ(c2, 2.5);  // flagged material keeps its value
        EXPECT_EQ(r.fl.thc.im[2], 1);
        // Gas-bearing state: sqrt interpolation between dry and wet (MOP(10) = 0).
        thcond(r, gas, wet, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2);
        const double phis = 0.9 * 0.2, lc = co2cond(50.0, 0.73);
        const double wv = rz89(phis, 1.0, 0.0, 3.0, lb), dv = rz89(phis, 1.0, 0.0, 3.0, lc);
        EXPECT_NEAR(c1, dv + (wv - dv) * std::sqrt(0.6), 1e-12);
        // Geometric mean for a negative CDRY.
        r.drv.soli.cdry[1] = -1.0;
        thcond(r, wet, wet, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2);
        EXPECT_NEAR(c1, std::pow(3.0, 0.8) * std::pow(lb, 0.2), 1e-12);
        EXPECT_EQ(r.out().lines()[1], " " + std::string(120, '*'));
    }
    // IE(10) = 2: the dry value scales with the bounded CO2 density.
    {
        kx::Run r;
        two_materials(r, 2);
        r.drv.eosel.fe[11] = 4.0;
        double c1 = 0, c2 = 2.5;
        ThcondState lo{1.0, 0.5, 0, 0, 40.0}, hi{1.0, 1200.0, 0, 0, 40.0};
        thcond(r, lo, lo, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2);
        EXPECT_DOUBLE_EQ(c1, 1.0);  // all gas, density at its lower bound: CDRY
        thcond(r, hi, lo, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2);
        EXPECT_DOUBLE_EQ(c1, 4.0);  // upper bound: FE(11)
        EXPECT_EQ(r.drv.eosel.fe[12], 2.0);  // a non-positive FE(10 + i) becomes CWET
    }
    // Errors: CWET <= 0 with IE(10) = 1; an unknown IE(10).
    {
        kx::Run r;
        two_materials(r, 1);
        r.drv.solid.cwet[1] = 0.0;
        double c1 = 0, c2 = 0;
        EXPECT_THROW(thcond(r, wet, wet, 1, 2, 0.2, 0.2, 1e6, 1e6, c1, c2), kx::RunStop);
    }
    {
        kx::Run r;
        two_materials(r, 3);
        double c1 = 0, c2 = 0;
        EXPECT_THROW(thcond(r, wet, wet, 1, 1, 0.2, 0.2, 1e6, 1e6, c1, c2), kx::RunStop);
    }
}
