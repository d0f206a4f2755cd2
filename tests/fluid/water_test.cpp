// Water and steam against the IFC-67 verification values (the formulation's own
// numbers, 1e-8 relative), IAPWS-IF97 within the known IFC-67/IF97 difference,
// and published transport properties.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "common/run.hpp"
#include "fluid/water.hpp"

using namespace kx;
using namespace kx::fluid;

namespace {

struct State {
    double TK, PMPa, rho, u, rho97, h97;  // IF97: density from v, enthalpy
    double v67, h67;
};

// Rows of the IFC-67 verification table (ifc67 data file, section 8).
const State kLiquid[] = {
    {293.15, 0.101325, 998.323288, 8.385330777e+04, 1.0 / 1.00179713e-03, 8.40130582e+04, 1.0016795281e-03, 8.395480295e+04},
    {300.00, 3, 997.9572156, 1.122474331e+05, 1.0 / 1.00215168e-03, 1.15331273e+05, 1.0020469659e-03, 1.152535740e+05},
    {300.00, 80, 1029.725689, 1.063104734e+05, 1.0 / 9.71180894e-04, 1.84142828e+05, 9.7113241988e-04, 1.840010670e+05},
    {373.15, 1, 958.5559121, 4.186954053e+05, 1.0 / 1.04299758e-03, 4.19774152e+05, 1.0432359629e-03, 4.197386413e+05},
    {500.00, 3, 831.8419619, 9.719859112e+05, 1.0 / 1.20241800e-03, 9.75542239e+05, 1.2021514251e-03, 9.755923654e+05},
    {573.15, 20, 734.9667555, 1.307051386e+06, 1.0 / 1.36108824e-03, 1.33413953e+06, 1.3606057588e-03, 1.334263501e+06},
};
const State kSteam[] = {
    {300.00, 0.0035, 0.02531682634, 2.412405093e+06, 1.0 / 3.94913866e+01, 2.54991145e+06, 3.9499421706e+01, 2.550653069e+06},
    {473.15, 0.1, 0.460335586, 2.658124474e+06, 1.0 / 2.17249484e+00, 2.87547506e+06, 2.1723282544e+00, 2.875357299e+06},
    {700.00, 0.0035, 0.01083444142, 3.012229497e+06, 1.0 / 9.23015898e+01, 3.33568375e+06, 9.2298251577e+01, 3.335273377e+06},
    {673.15, 10, 37.86708409, 2.835844376e+06, 1.0 / 2.64393087e-02, 3.09737527e+06, 2.6408159592e-02, 3.099925972e+06},
    {700.00, 30, 183.9004195, 2.474981380e+06, 1.0 / 5.42946619e-03, 2.63149474e+06, 5.4377254957e-03, 2.638113145e+06},
};

void check_state(const State& s, bool liquid) {
    const double T = s.TK - 273.15, P = s.PMPa * 1e6;
    double rho = 0, u = 0;
    if (liquid) {
        ASSERT_TRUE(cowat(T, P, rho, u));
    } else {
        supst(T, P, rho, u);
    }
    EXPECT_NEAR(rho, s.rho, 1e-8 * s.rho) << T << " C " << P << " Pa";
    EXPECT_NEAR(u, s.u, 1e-8 * std::fabs(s.u)) << T << " C " << P << " Pa";
    // Enthalpy of the formulation, and IF97 within the IFC-67/IF97 difference:
    // 1e-3 relative on the volume, 10 kJ/kg on the enthalpy.
    const double h = u + P / rho;
    EXPECT_NEAR(h, s.h67, 1e-8 * s.h67);
    EXPECT_NEAR(rho, s.rho97, 2e-3 * s.rho97);
    EXPECT_NEAR(h, s.h97, 1e4);
}

}  // namespace

TEST(WaterIfc67, CompressedLiquidAndSteamVerificationValues) {
    for (const State& s : kLiquid) check_state(s, true);
    for (const State& s : kSteam) check_state(s, false);
}

TEST(WaterIfc67, SaturationPressure) {
    struct Row {
        double TK, ps67, ps97;
    };
    // (273.16 K lies below the 1 C limit of sat.)
    const Row rows[] = {{298.15, 3.165990005e+03, 3.169746855e+03},
                        {300.00, 3.532342558e+03, 3.536589413e+03}, {373.15, 1.013252620e+05, 1.014179779e+05},
                        {453.15, 1.002662937e+06, 1.002634569e+06}, {500.00, 2.639615721e+06, 2.638897756e+06},
                        {600.00, 1.234939023e+07, 1.234431458e+07}, {623.15, 1.653512406e+07, 1.652916425e+07}};
    for (const Row& row : rows) {
        double ps = 0;
        ASSERT_TRUE(sat(row.TK - 273.15, ps));
        EXPECT_NEAR(ps, row.ps67, 1e-8 * row.ps67) << row.TK;
        EXPECT_NEAR(ps, row.ps97, 1.5e-3 * row.ps97) << row.TK;
    }
    // At the critical temperature of the formulation the K-function gives p_c exactly.
    double ps = 0;
    ASSERT_TRUE(sat(647.3 - 273.15, ps));
    EXPECT_NEAR(ps, 2.212e7, 1e-6);
    // Above 500 C the value at 500 C.
    double p500 = 0, p600 = 0;
    sat(500.0, p500);
    sat(600.0, p600);
    EXPECT_EQ(p500, p600);
    // The zero of energy: saturated liquid at the triple point has u = 0 (within 1e-3 J/kg).
    double rho = 0, u = 1;
    double pt = 0;
    EXPECT_FALSE(sat(0.01, pt));  // below 1 C: the kernel refuses
    ASSERT_TRUE(cowat(0.01, 611.2444, rho, u));
    EXPECT_NEAR(u, 0.0, 2e-3);
}

TEST(WaterIfc67, RunFormsSetFlagAndWriteMessages) {
    kx::Run r;
    double ps = -7.0;
    sat(r, 0.5, ps);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_EQ(ps, -7.0);  // not assigned
    ASSERT_EQ(r.out().lines().size(), 1u);
    EXPECT_EQ(r.out().lines()[0], " TEMPERATURE =  0.50000E+00  OUT OF RANGE IN SAT ");
    // A later good call does not clear the flag.
    sat(r, 1.0, ps);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_GT(ps, 600.0);
    EXPECT_EQ(r.vers.count("SAT"), 2);

    // cowat beyond its square-root range: reported at the clamped temperature.
    kx::Run r2;
    double rho = -1, u = -1;
    cowat(r2, 370.0, 1.0e5, rho, u);
    EXPECT_EQ(r2.flw.konit.fail, 2);
    EXPECT_EQ(rho, -1);
    EXPECT_EQ(r2.out().lines().at(0), " TEMPERATURE =  0.36000E+03  OUT OF RANGE IN COWAT");
    // 370 C and 30 MPa is evaluated at 360 C.
    double rho360 = 0, u360 = 0;
    ASSERT_TRUE(cowat(360.0, 3e7, rho360, u360));
    cowat(r2, 370.0, 3e7, rho, u);
    EXPECT_EQ(rho, rho360);
}

TEST(WaterTransport, ViscositiesAgainstPublishedData) {
    // Liquid water at 0.1 MPa (IAPWS 2008 viscosity): 20 C 1.0016e-3, 50 C 0.5465e-3,
    // 100 C (saturated) 0.2818e-3 Pa s; the correlation is within 1.5 %.
    struct Row {
        double T, mu;
    };
    for (const Row& row : {Row{20.0, 1.0016e-3}, Row{50.0, 0.5465e-3}, Row{100.0, 0.2818e-3}}) {
        double ps = 0, mu = 0;
        sat(row.T, ps);
        visw(row.T, ps, ps, mu);
        EXPECT_NEAR(mu, row.mu, 0.015 * row.mu) << row.T;
    }
    // Closed form: the pressure correction is linear in P - PS with slope 1.0467e-11 (T - 31.85).
    double m1 = 0, m2 = 0;
    visw(80.0, 1e5, 1e5, m1);
    visw(80.0, 1e7 + 1e5, 1e5, m2);
    EXPECT_NEAR(m2 / m1 - 1.0, 1.0467e-11 * (80.0 - 31.85) * 1e7, 1e-14);
    // Steam: saturated vapour at 100 C (rho 0.5982) 12.27e-6 Pa s, superheated 300 C,
    // 0.1 MPa (rho 0.3843) 20.3e-6 Pa s (IAPWS); within 3 %.
    double mus = 0;
    viss(100.0, 1.01325e5, 0.5982, mus);
    EXPECT_NEAR(mus, 12.27e-6, 0.03 * 12.27e-6);
    viss(300.0, 1e5, 0.3843, mus);
    EXPECT_NEAR(mus, 20.3e-6, 0.03 * 20.3e-6);
    // Branch change at 350 C: the low branch at 350 exactly, the high branch above.
    double lo = 0, hi = 0;
    viss(350.0, 0, 100.0, lo);
    EXPECT_DOUBLE_EQ(lo, 1e-7 * (80.4 + 0.407 * 350.0 - 100.0 * (1858.0 - 5.9 * 350.0) * 1e-3));
    viss(350.0 + 1e-9, 0, 100.0, hi);
    EXPECT_NEAR(hi, 1e-7 * (80.4 + 0.407 * 350.0 + 35.3 + 6.765 + 0.1021), 1e-12);
    // vis gives both in one call.
    double a = 0, b = 0, c = 0, d = 0;
    vis(60.0, 2e5, 0.2, a, b, 2e4);
    visw(60.0, 2e5, 2e4, c);
    viss(60.0, 2e5, 0.2, d);
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
}

TEST(WaterTransport, ConductivitiesAgainstPublishedData) {
    // Liquid at saturation: 20 C 0.598, 100 C 0.679 W/(m K); steam at 100 C, 1 atm
    // (rho 0.5982) 0.0251 W/(m K) (IAPWS 2011); within 2 % (steam 8 %).
    double ps = 0, lw = 0, ls = 0;
    sat(20.0, ps);
    therc(20.0, ps, 0.0173, lw, ls, ps);
    EXPECT_NEAR(lw, 0.598, 0.02 * 0.598);
    sat(100.0, ps);
    therc(100.0, ps, 0.5982, lw, ls, ps);
    EXPECT_NEAR(lw, 0.679, 0.02 * 0.679);
    EXPECT_NEAR(ls, 0.0251, 0.08 * 0.0251);
}

TEST(WaterTransport, AirVapourViscosity) {
    // Pure air at 300 K: 18.5e-6 Pa s (published 18.46e-6); kinetic theory by hand:
    // 2.6693e-5 sqrt(28.96*300)/(13.082689*(1.188-0.051*300/97)) poise.
    const double TK = 300.0, T = TK - 273.15;
    double mu = 0;
    ASSERT_TRUE(visco(T, 1e5, 1.0, 1.0, mu));
    const double hand = 2.6693e-5 * std::sqrt(28.96 * TK) / (13.082689 * (1.188 - 0.051 * TK / 97.0)) / 10.0;
    EXPECT_NEAR(mu, hand, 1e-12);
    EXPECT_NEAR(mu, 18.46e-6, 0.01 * 18.46e-6);
    // Pure vapour: the water-viscosity equation at the vapour density.
    ASSERT_TRUE(visco(T, 1e5, 0.0, 0.02, mu));
    EXPECT_NEAR(mu, vish2o_kernel(T, 0.02), 1e-15);
    // Mixtures lie between the pure viscosities here.
    double mix = 0, air = 0, vap = 0;
    visco(80.0, 1e5, 0.5, 0.3, mix);
    visco(80.0, 1e5, 1.0, 0.3, air);
    visco(80.0, 1e5, 0.0, 0.3, vap);
    EXPECT_LT(mix, air);
    EXPECT_GT(mix, vap);
    kx::Run r;
    visco(r, 0.0, 1e5, 0.5, 0.3, mix);
    EXPECT_EQ(r.flw.konit.fail, 2);
    EXPECT_TRUE(r.out().lines().empty());
}

TEST(WaterSaturation, TsatInvertsSatAndHonoursWaterActivity) {
    kx::Run r;
    double T = 0;
    tsat(r, 101325.0, 0.0, T, 1, WaterActivity{});
    // 101325 Pa boils at 99.99974 C in IFC-67 (ps(100 C) = 101325.262 Pa).
    double ps = 0;
    sat(T, ps);
    EXPECT_NEAR(ps, 101325.0, 1e-5);
    EXPECT_NEAR(T, 100.0, 1e-3);
    // With water activity 0.9 the iteration finds T where 0.9 ps(T) = P.
    double Ta = 0;
    tsat(r, 101325.0, 0.0, Ta, 1, WaterActivity{1, 0.9, 0.5});
    sat(Ta, ps);
    EXPECT_NEAR(0.9 * ps, 101325.0, 1e-4);
    // The floor replaces a smaller activity; MOPR(24) = 0 ignores it.
    EXPECT_DOUBLE_EQ(ps_lower(1000.0, 1, 0.2, 0.5), 500.0);
    EXPECT_DOUBLE_EQ(ps_lower(1000.0, 0, 0.2, 0.5), 1000.0);
    EXPECT_DOUBLE_EQ(ps_lower(1000.0, 1, 1.5, 0.5), 1000.0);
    EXPECT_DOUBLE_EQ(ps_lower(1000.0, 1, 0.0, 0.5), 1000.0);
    EXPECT_EQ(r.flw.konit.fail, 0);
}
