// Solubility of the facility's gases in water: Henry-type constants against
// published Henry's-law data, the temperature polynomials and their
// replacements, the fixed-point iteration, the low-temperature stop, and the
// helper routines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "fluid/realgas.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

RealgasStorage select(std::vector<i64> ids, std::vector<double> y, std::vector<double> phi) {
    RealgasStorage g;
    rg_select(g, RgEos::pr, ids.data(), static_cast<i64>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        g.ra09.y[i + 1] = i < y.size() ? y[i] : 0.0;
        g.ra09.phi[i + 1] = i < phi.size() ? phi[i] : 1.0;
    }
    return g;
}

const std::vector<i64> kGases = {RG_CH4, RG_H2S, RG_CO2, RG_N2, RG_O2};

double log10k(i64 id, double T, double P, std::vector<i64> ids = {}) {
    if (ids.empty()) ids = {id};
    RealgasStorage g = select(ids, {}, {});
    RgVec3 lk{};
    calc_k2(g, lk, P, T, static_cast<i64>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return lk[i + 1];
    return NAN;
}

}  // namespace

// Henry's-law constants at 25 C and 1 bar (no pressure correction) against
// the compilation of Sander (2015), Atmos. Chem. Phys. 15, 4399, in
// mol/(kg bar): CH4 1.4e-3, H2S 0.10, CO2 3.4e-2, N2 6.4e-4, O2 1.3e-3; and
// the temperature dependence d ln K / d(1/T) at 25 C against the values
// recommended there: 1600, 2100, 2400, 1300, 1500 K.
TEST(RealgasSolubility, HenryConstantsAgainstPublishedData) {
    struct Case {
        i64 id;
        double k;       // mol/(kg bar)
        double dlnk;    // K
    };
    const Case cases[] = {
        {RG_CH4, 1.4e-3, 1600}, {RG_H2S, 0.10, 2100}, {RG_CO2, 3.4e-2, 2400}, {RG_N2, 6.4e-4, 1300},
        {RG_O2, 1.3e-3, 1500},
    };
    for (const Case& c : cases) {
        const double T = 298.15;
        EXPECT_NEAR(std::pow(10.0, log10k(c.id, T, 1e5)) / c.k, 1.0, 0.1) << rg_component(c.id).name;
        // With P = 1 bar the pressure correction vanishes at every T <= 100 C.
        const double h = 0.5;
        const double d = (log10k(c.id, T + h, 1e5) - log10k(c.id, T - h, 1e5)) * std::log(10.0) /
                         (1.0 / (T + h) - 1.0 / (T - h));
        EXPECT_NEAR(d / c.dlnk, 1.0, 0.15) << rg_component(c.id).name;
    }
}

// The polynomials with their pressure correction, evaluated independently
// (values computed by hand from the coefficient table).
TEST(RealgasSolubility, ConstantsFollowThePolynomialsAndReplacements) {
    struct Case {
        const char* what;
        i64 id;
        double T, P;
        std::vector<i64> ids;
        double expect;
    };
    const Case cases[] = {
        {"CH4 60 C 50 bar", RG_CH4, 333.15, 5e6, {}, -3.054747002966912},
        {"H2S 60 C 50 bar", RG_H2S, 333.15, 5e6, {}, -1.3111974278177951},
        {"CO2 60 C 50 bar (low-temperature form)", RG_CO2, 333.15, 5e6, {}, -1.8003850750367267},
        {"N2 60 C 50 bar", RG_N2, 333.15, 5e6, {}, -3.3508841939621794},
        {"O2 60 C 50 bar", RG_O2, 333.15, 5e6, {}, -3.0897967105822888},
        {"CH4 150 C 200 bar (saturation polynomial)", RG_CH4, 423.15, 2e7, {}, -3.0588990194898917},
        {"CO2 at 100 C: ps = 1 bar, low-temperature form", RG_CO2, 373.15, 1e5, {}, -1.9484},
        {"CO2 at 100.01 C: saturation polynomial, table row", RG_CO2, 373.16, 1e5, {}, -1.967546707637245},
        {"CO2 at 100.01 C, 100 bar", RG_CO2, 373.16, 1e7, {}, -2.0157635161903613},
        {"CO2 20 C with water only", RG_CO2, 293.15, 2e6, {RG_H2O, RG_CO2}, -1.4321146969282443},
        {"CO2 20 C in a three-gas mixture", RG_CO2, 293.15, 2e6, {RG_H2O, RG_CO2, RG_CH4}, -1.4390506969282442},
    };
    for (const Case& c : cases) EXPECT_NEAR(log10k(c.id, c.T, c.P, c.ids), c.expect, 1e-12) << c.what;
    // Components without data have log10 K = 0.
    EXPECT_DOUBLE_EQ(log10k(RG_C2H6, 333.15, 5e6), 0.0);
}

// Three passes of the water mole-fraction iteration (values computed by hand
// for y = (0.02, 0.9, 0.08), phi = (0.9, 0.7, 0.95) at 50 C and 100 bar).
TEST(RealgasSolubility, FixedPointIterationAndMassBalance) {
    RealgasStorage g = select({RG_H2O, RG_CO2, RG_CH4}, {0.02, 0.9, 0.08}, {0.9, 0.7, 0.95});
    RgVec3 x{}, mo{};
    solub(g, 1e7, 323.15, x, mo, 3);
    EXPECT_NEAR(mo[2], 1.1248471102894169, 1e-12);
    EXPECT_NEAR(mo[3], 0.006840113740915897, 1e-14);
    EXPECT_DOUBLE_EQ(mo[1], 55.50868);
    EXPECT_NEAR(x[2], 0.01985946005329195, 1e-14);
    EXPECT_NEAR(x[3], 0.00012076393703206607, 1e-16);
    EXPECT_NEAR(x[1] + x[2] + x[3], 1.0, 1e-15);
    // Henry terms 55.508e5 * 10^-log10K / phi.
    EXPECT_NEAR(g.ra12[2] / 453175432.2482595, 1.0, 1e-12);
    EXPECT_NEAR(g.ra12[3] / 6624361260.341731, 1.0, 1e-12);

    // Without CO2 in the gas none dissolves; water is set by methane alone.
    RealgasStorage g0 = select({RG_H2O, RG_CO2, RG_CH4}, {0.02, 0.0, 0.98}, {0.9, 0.7, 0.95});
    solub(g0, 1e7, 323.15, x, mo, 3);
    EXPECT_EQ(x[2], 0.0);
    EXPECT_NEAR(x[1], 1.0 - x[3], 1e-15);
    EXPECT_GT(x[3], 0.0);
}

TEST(RealgasSolubility, StopsBelowTwelveCelsius) {
    RealgasStorage g = select({RG_H2O, RG_CO2, RG_CH4}, {0.02, 0.9, 0.08}, {1, 1, 1});
    RgVec3 x{}, mo{};
    try {
        solub(g, 1e6, 285.14, x, mo, 3);
        FAIL() << "no stop below 285.15 K";
    } catch (const kx::RunStop& s) {
        EXPECT_STREQ(s.what(), "Stop execution. T < 12 C, check data range");
    }
    EXPECT_NO_THROW(solub(g, 1e6, 285.15, x, mo, 3));
}

// Reduced saturation pressure of water against the IAPWS-IF97 check values
// (Tc = 647.096 K, pc = 22.064 MPa): 3.53658941e-3, 2.63889776 and
// 12.3443146 MPa at 300, 500 and 600 K; the derivative against a central
// difference.
TEST(RealgasSolubility, WaterVapourPressure) {
    struct Case {
        double T, ps;
    };
    for (Case c : {Case{300.0, 3.53658941e-3}, Case{500.0, 2.63889776}, Case{600.0, 12.3443146}}) {
        double pr = 0, dpr = 0;
        const double th = c.T / 647.096;
        pvap(th, pr, dpr);
        EXPECT_NEAR(pr * 22.064 / c.ps, 1.0, 2e-4) << c.T;
        double p1 = 0, p2 = 0, d = 0;
        pvap(th + 1e-6, p1, d);
        pvap(th - 1e-6, p2, d);
        EXPECT_NEAR(dpr, (p1 - p2) / 2e-6, 1e-6 * std::abs(dpr) + 1e-12) << c.T;
    }
}

// Salting-out of CO2 in 1 mol/kg NaCl at 25 C: log10 gamma near the
// Setschenow constant 0.10 kg/mol (Weisenberger & Schumpe 1996); gases without
// a coefficient are not salted out.
TEST(RealgasSolubility, ActivityCoefficientsInBrine) {
    RealgasStorage g = select({RG_H2O, RG_CO2, RG_CH4}, {}, {});
    RgVec3 gam{};
    gamcal1(g, 1.0, gam, 298.15, 3);
    EXPECT_NEAR(std::log10(gam[2]), 0.10, 0.01);
    EXPECT_DOUBLE_EQ(gam[1], 1.0);
    gamcal1(g, 0.0, gam, 298.15, 3);
    for (i64 i = 1; i <= 3; ++i) EXPECT_NEAR(gam[i], 1.0, 1e-15);
}

// Constants from pure-water properties (PR liquid water fugacity and the
// liquid density 997.05 kg/m3 at 25 C, 1 bar) against Sander (2015):
// CO2 3.4e-2 and CH4 1.4e-3 mol/(kg bar). The gas composition is kept.
TEST(RealgasSolubility, ConstantsFromWaterProperties) {
    RealgasStorage g = select({RG_H2O, RG_CO2, RG_CH4}, {0.1, 0.6, 0.3}, {});
    RgVec3 lk{};
    calc_k1(g, lk, 1e5, 298.15, 3, 997.05);
    EXPECT_NEAR(std::pow(10.0, lk[2]) / 3.4e-2, 1.0, 0.1);
    EXPECT_NEAR(std::pow(10.0, lk[3]) / 1.4e-3, 1.0, 0.1);
    EXPECT_DOUBLE_EQ(g.ra09.y[1], 0.1);
    EXPECT_DOUBLE_EQ(g.ra09.y[2], 0.6);
    EXPECT_DOUBLE_EQ(g.ra09.y[3], 0.3);
}

// Compressed water without the temperature cap: the IAPWS-IF97 verification
// states of region 1 (within the IFC-67/IF97 difference: 2e-3 on the density,
// 10 kJ/kg on the energy), the same values as the capped routine up to 360 C
// and its own values above, and outside the formulation's range a listing
// line with the unclamped temperature, no failure flag and the outputs kept.
TEST(RealgasSolubility, CompressedWaterWithoutTemperatureCap) {
    struct State {
        double TK, PMPa, v, u;   // m3/kg, kJ/kg
    };
    for (State s : {State{300.0, 3.0, 0.100215168e-2, 0.112324818e3}, State{300.0, 80.0, 0.971180894e-3, 0.106448356e3},
                    State{500.0, 3.0, 0.120241800e-2, 0.971934985e3}}) {
        kx::Run r;
        double rho = 0, u = 0;
        xcowat(r, s.TK - 273.15, s.PMPa * 1e6, rho, u);
        EXPECT_NEAR(rho * s.v, 1.0, 2e-3) << s.TK << " K " << s.PMPa << " MPa";
        EXPECT_NEAR(u, s.u * 1e3, 1e4) << s.TK << " K " << s.PMPa << " MPa";
        EXPECT_TRUE(r.out().lines().empty());
    }
    kx::Run r;
    double rho = 0, u = 0, rc = 0, uc = 0;
    for (double t : {20.0, 200.0, 359.0, 360.0}) {
        xcowat(r, t, 3e7, rho, u);
        ASSERT_TRUE(cowat(t, 3e7, rc, uc));
        EXPECT_EQ(rho, rc) << t;
        EXPECT_EQ(u, uc) << t;
    }
    // Above 360 C the liquid goes on expanding and gaining energy with temperature.
    double r360 = 0, u360 = 0;
    xcowat(r, 360.0, 3e7, r360, u360);
    xcowat(r, 370.0, 3e7, rho, u);
    EXPECT_LT(rho, r360);
    EXPECT_GT(u, u360);
    EXPECT_TRUE(r.out().lines().empty());

    // 400 C and 30 MPa lies outside the equations, which the capped routine evaluates at 360 C.
    ASSERT_TRUE(cowat(400.0, 3e7, rc, uc));
    rho = -1.0;
    u = -2.0;
    xcowat(r, 400.0, 3e7, rho, u);
    EXPECT_EQ(rho, -1.0);
    EXPECT_EQ(u, -2.0);
    ASSERT_EQ(r.out().lines().size(), 1u);
    EXPECT_EQ(r.out().lines()[0], " TEMPERATURE =  4.00000E+02  OUT OF RANGE IN COWAT");
    EXPECT_EQ(r.flw.konit.fail, 0);
    EXPECT_EQ(r.vers.count("COWAT"), 0);
}
