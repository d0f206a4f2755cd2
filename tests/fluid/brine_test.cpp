// Brine, halite and dissolved-CO2 correlations against handbook data (CRC
// densities and viscosities of NaCl solutions, Robinson-Stokes water activities,
// halite solubility) and an independent brine-density correlation (Batzle and
// Wang 1992) at 100 and 150 C.
#include <gtest/gtest.h>

#include <cmath>

#include "common/run.hpp"
#include "fluid/brine.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

struct Brine {
    double rho, h, mu;
};

Brine brine(double T, double P, double xs, i64 ie15 = 0) {
    double psw = 0, psb = 0, t_bad = 0;
    bool kelvin = false;
    sat(T, psw);
    EXPECT_TRUE(satb(T, xs, 0, psb, t_bad, kelvin));
    CobriOut o;
    EXPECT_TRUE(cobri(T, P, psb, psw, xs, 0, ie15, o));
    Brine b{o.rho, o.h, 0};
    visb(T, xs, 0, o.viswat, b.mu);
    return b;
}

// Batzle and Wang (1992), brine density (g/cm3) with T in C, P in MPa, S mass fraction.
double batzle_wang(double T, double PMPa, double S) {
    const double P = PMPa;
    const double rw = 1 + 1e-6 * (-80 * T - 3.3 * T * T + 0.00175 * T * T * T + 489 * P - 2 * T * P + 0.016 * T * T * P -
                                  1.3e-5 * T * T * T * P - 0.333 * P * P - 0.002 * T * P * P);
    return 1000.0 * (rw + S * (0.668 + 0.44 * S + 1e-6 * (300 * P - 2400 * P * S + T * (80 + 3 * T - 3300 * S - 13 * P + 47 * P * S))));
}

}  // namespace

TEST(BrineDensity, HandbookValuesAt20CAndIndependentCorrelationTo150C) {
    // CRC Handbook, NaCl(aq) at 20 C: 5 % 1034.0, 10 % 1070.7, 20 % 1147.8, 26 % 1197.2 kg/m3.
    struct Row {
        double xs, rho;
    };
    for (const Row& r : {Row{0.05, 1034.0}, Row{0.10, 1070.7}, Row{0.20, 1147.8}, Row{0.26, 1197.2}})
        EXPECT_NEAR(brine(20.0, 1.01325e5, r.xs).rho, r.rho, 0.005 * r.rho) << r.xs;  // 0.5 %
    // 100 and 150 C at 10 MPa against Batzle-Wang (stated accuracy about 1 %).
    for (double T : {100.0, 150.0})
        for (double xs : {0.0, 0.05, 0.15, 0.25}) {
            const double ref = batzle_wang(T, 10.0, xs);
            EXPECT_NEAR(brine(T, 1e7, xs).rho, ref, 0.01 * ref) << T << " " << xs;
        }
    // Pure water: the saturation density corrected to P with the pure-water
    // critical temperature: close to IFC-67 liquid water at P.
    double rw = 0, uw = 0;
    cowat(80.0, 2e7, rw, uw);
    EXPECT_NEAR(brine(80.0, 2e7, 0.0).rho, rw, 0.5);
}

TEST(BrineViscosity, HandbookValues) {
    // CRC Handbook, NaCl(aq) at 20 C: 10 % 1.193, 20 % 1.557 mPa s; water 1.002.
    struct Row {
        double xs, mu;
    };
    for (const Row& r : {Row{0.0, 1.002e-3}, Row{0.10, 1.193e-3}, Row{0.20, 1.557e-3}})
        EXPECT_NEAR(brine(20.0, 1.01325e5, r.xs).mu, r.mu, 0.03 * r.mu) << r.xs;
    // Pure water at 100 and 150 C (IAPWS 2008, saturation): 0.2818, 0.1825 mPa s.
    EXPECT_NEAR(brine(100.0, 2e5, 0.0).mu, 0.2818e-3, 0.01 * 0.2818e-3);
    EXPECT_NEAR(brine(150.0, 1e6, 0.0).mu, 0.1825e-3, 0.01 * 0.1825e-3);
    // Salt raises the viscosity at every temperature.
    for (double T : {50.0, 100.0, 150.0}) EXPECT_GT(brine(T, 1e6, 0.15).mu, brine(T, 1e6, 0.0).mu);
}

TEST(BrineEnthalpy, HeatCapacityAndCorrelationChoices) {
    // Heat capacity from the enthalpy slope at 25 C: water 4.18, 3.5 % NaCl about
    // 4.0 and 26 % about 3.3 kJ/(kg K) (handbook values for NaCl solutions).
    auto cp = [](double xs, i64 ie15) {
        return (brine(30.0, 1e5, xs, ie15).h - brine(20.0, 1e5, xs, ie15).h) / 10.0;
    };
    EXPECT_NEAR(cp(0.0, 0), 4182.0, 0.01 * 4182.0);
    EXPECT_NEAR(cp(0.035, 0), 4000.0, 0.02 * 4000.0);
    EXPECT_NEAR(cp(0.26, 0), 3300.0, 0.05 * 3300.0);
    // The salt-free limit of every correlation is water.
    double psw = 0;
    sat(60.0, psw);
    double rw = 0, uw = 0;
    cowat(60.0, 1e6, rw, uw);
    EXPECT_NEAR(brine(60.0, 1e6, 0.0, 0).h, uw + 1e6 / rw, 1e-6);
    // IE(15) = 2 at XS = 0.03: on the line between saturated water and the value at 0.05.
    CobriOut o3, o5;
    cobri(60.0, psw, psw, psw, 0.03, 0, 2, o3);
    cobri(60.0, psw, psw, psw, 0.05, 0, 2, o5);
    double rs = 0, us = 0;
    cowat(60.0, psw, rs, us);
    const double hs = us + psw / rs;
    EXPECT_NEAR(o3.h, hs + 0.03 / 0.05 * (o5.h - hs) * (1.0 - 0.05 * 0.0), std::fabs(o5.h - hs) * 0.03);
    // IE(14) = 1 ignores salt.
    CobriOut oi;
    cobri(60.0, 1e6, psw, psw, 0.2, 1, 0, oi);
    EXPECT_NEAR(oi.rho, rw, 1e-9);
}

TEST(BrineVapourPressure, WaterActivitiesOfRobinsonAndStokes) {
    // a_w of NaCl solutions: 1 mol/kg 0.9669 (25 C), 6 mol/kg 0.7597 (25 C).
    struct Row {
        double m, aw;
    };
    for (const Row& r : {Row{1.0, 0.9669}, Row{6.0, 0.7597}}) {
        const double xs = r.m * 58.448 / (1000.0 + r.m * 58.448);
        double psw = 0, psb = 0, tb = 0;
        bool k = false;
        sat(25.0, psw);
        ASSERT_TRUE(satb(25.0, xs, 0, psb, tb, k));
        EXPECT_NEAR(psb / psw, r.aw, 0.01) << r.m;
    }
    // Any non-zero IE(14), also negative, ignores salinity in the vapour pressure.
    double psw = 0, psb = 0, tb = 0;
    bool k = false;
    sat(80.0, psw);
    satb(80.0, 0.2, -1, psb, tb, k);
    EXPECT_EQ(psb, psw);
    // Out of range: kelvin value in the message for T <= -273.15 C.
    kx::Run r;
    double keep = 123.0;
    satb(r, -300.0, 0.1, keep);
    EXPECT_EQ(keep, 123.0);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_EQ(r.out().lines().at(0), "  TEMPERATURE =-0.26850E+02  SALT FRACTION =  0.10000E+00  OUT OF RANGE IN SATB ");
}

TEST(BrineHaliteAndCo2, PublishedValues) {
    double x = 0;
    halite(25.0, x);
    EXPECT_NEAR(x, 0.2643, 0.001);  // 26.43 wt% (6.15 mol/kg) at 25 C
    halite(100.0, x);
    EXPECT_NEAR(x, 0.2800, 0.002);  // 28.0 wt% at 100 C
    // Halite: 2165 kg/m3 near room temperature; heat capacity 50.5 J/(mol K) at 25 C.
    EXPECT_NEAR(dhal(20.0, 1e5), 2165.0, 10.0);
    EXPECT_NEAR((hhal(26.0) - hhal(24.0)) / 2.0 * 58.448e-3, 50.5, 0.5);
    // Partial molar volume of dissolved CO2 at 25 C: about 35 cm3/mol.
    double v = 0, rc = 0;
    movo(25.0, v, rc);
    EXPECT_NEAR(v, 35.0, 1.0);
    EXPECT_NEAR(rc, 44000.0 / v, 1e-9);
    // Heat of dissolution of CO2 in water at 25 C: about -19.4 kJ/mol; salt lowers
    // the solubility's temperature dependence only slightly.
    double hs = 0;
    solut(25.0, hs, 0.0, 0);
    EXPECT_NEAR(hs * 44.0098e-3 / 1000.0, -19.4, 2.0);
    double hs2 = 0, hs3 = 0;
    solut(25.0, hs2, 0.1, 1);
    EXPECT_EQ(hs2, hs);  // IE(14) > 0 drops the salt
    solut(25.0, hs3, 0.1, 0);
    EXPECT_NE(hs3, hs);
}

TEST(BrinePermeabilityReduction, ClosedForms) {
    EXPECT_EQ(akrel(0.5, 0, 2.0, 0.8), 1.0);
    EXPECT_EQ(akrel(0.5, 4, 2.0, 0.8), 0.0);
    EXPECT_DOUBLE_EQ(akrel(0.5, 1, 2.0, 0.8), 0.25 + 1e-10);
    EXPECT_DOUBLE_EQ(akrel(0.5, 7, 2.0, 0.8), 0.25 + 1e-10);
    // Series models by hand: phi_r = 0.2, Gamma = 0.8, phi_f = 0.6.
    const double th = (0.6 - 0.2) / 0.8, om = 1 + 0.2 / (0.8 * 0.8), h = th / (th - 1 + om);
    EXPECT_NEAR(akrel(0.6, 2, 0.2, 0.8), th * th * th * (0.2 + 0.8 / (om * om * om)) / (0.2 + 0.8 * h * h * h) + 1e-10, 1e-15);
    EXPECT_NEAR(akrel(0.6, 3, 0.2, 0.8), th * th * (0.2 + 0.8 / (om * om)) / (0.2 + 0.8 * h * h) + 1e-10, 1e-15);
    EXPECT_DOUBLE_EQ(akrel(0.1, 2, 0.2, 0.8), 1e-10);  // phi_f below phi_r
    // Full pore space: no reduction.
    EXPECT_NEAR(akrel(1.0, 2, 0.2, 0.8), 1.0, 1e-9);
}

TEST(BrineRunForms, FailuresAreFlaggedNotSilent) {
    // Above the critical temperature of the solution the density has no valid
    // compressibility term: flagged instead of a NaN.
    kx::Run r;
    double rho = -1, h = -1;
    double psw = 0;
    sat(360.0, psw);
    cobri(r, 380.0, 3e7, psw, psw, 0.0, rho, h);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_EQ(rho, -1);
    EXPECT_FALSE(r.out().lines().empty());
    // Below it a normal value and no flag.
    kx::Run r2;
    cobri(r2, 300.0, 3e7, psw, psw, 0.1, rho, h);
    EXPECT_EQ(r2.flw.konit.fail, 0);
    EXPECT_TRUE(std::isfinite(rho));
    // The viscosity follows the density of the last cobri call.
    double mu = 0;
    visb(r2, 300.0, 3e7, psw, psw, 0.1, mu);
    double mu_k = 0;
    visb(300.0, 0.1, 0, r2.fl.viswat, mu_k);
    EXPECT_EQ(mu, mu_k);
    EXPECT_EQ(r2.vers.count("COBRI"), 1);
    // The critical temperature of NaCl solutions: 374.15 C for water, rising with salt.
    double tc = 0;
    ASSERT_TRUE(tcrit(0.0, tc));
    EXPECT_EQ(tc, 374.15);
    ASSERT_TRUE(tcrit(0.1, tc));
    EXPECT_GT(tc, 400.0);
}
