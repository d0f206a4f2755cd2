// Gas viscosity of the real-gas facility by corresponding states, against
// published viscosities of dilute and dense gases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fluid/realgas.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

RealgasStorage select(std::vector<i64> ids, std::vector<double> y) {
    RealgasStorage g;
    rg_select(g, RgEos::pr, ids.data(), static_cast<i64>(ids.size()));
    for (std::size_t i = 0; i < y.size(); ++i) g.ra09.y[i + 1] = y[i];
    return g;
}

// Viscosity in uPa s of a pure gas at temperature T and density rho (kg/m3);
// the routine sees the density through P/(Z R T).
double visc_at_density(i64 id, double T, double rho) {
    RealgasStorage g = select({id}, {1.0});
    const double P = 1e6;
    const double Z = P * 1000.0 * rg_component(id).mw / (rho * RG_R * T);
    return 0.1 * gasvis(g, P, T, Z);
}

// Jossi, Stiel & Thodos (1962) dense-gas residual viscosity of non-polar gases,
// an independent correlation of measured data: eta - eta0 in uPa s at reduced
// density rr, with Tc in K, Pc in atm and M in g/mol.
double jst_residual(double rr, double tc, double pc_atm, double m) {
    const double poly = 0.1023 + rr * (0.023364 + rr * (0.058533 + rr * (-0.040758 + rr * 0.0093324)));
    const double xi = std::pow(tc, 1.0 / 6.0) / (std::sqrt(m) * std::pow(pc_atm, 2.0 / 3.0));
    return (std::pow(poly, 4) - 1e-4) / xi * 1000.0;   // cP -> uPa s
}

}  // namespace

// Dilute gases near atmospheric pressure.
//  CO2: Fenghour, Wakeham & Vesovic (1998), J. Phys. Chem. Ref. Data 27, 31,
//       Table 13 (printed values).
//  CH4, N2: CRC Handbook of Chemistry and Physics, viscosity of gases at 300 K.
TEST(RealgasViscosity, DiluteGasesAgainstPublishedValues) {
    struct Case {
        i64 id;
        double T, rho, eta;   // K, kg/m3, uPa s
    };
    const Case cases[] = {
        {RG_CO2, 220.0, 2.440, 11.06}, {RG_CO2, 300.0, 1.773, 15.02}, {RG_CO2, 800.0, 0.662, 35.09},
        {RG_CH4, 300.0, 0.6432, 11.2}, {RG_N2, 300.0, 1.1233, 17.9},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(visc_at_density(c.id, c.T, c.rho) / c.eta, 1.0, 0.03)
            << rg_component(c.id).name << " at " << c.T << " K";
}

// Dense gases at 300 K.
//  CO2 at 1029.27 kg/m3 (50 MPa): 132.55 uPa s, Fenghour et al. (1998) Table 13.
//  CH4 at 35.0 and 75.1 kg/m3 (5 and 10 MPa; densities from the virial
//  equation, see the density test): the dilute value 11.2 uPa s (CRC) plus the
//  Jossi-Stiel-Thodos residual, with rho_c = 162.66 kg/m3, Tc = 190.56 K,
//  Pc = 45.39 atm.
TEST(RealgasViscosity, DenseGasesAt300K) {
    EXPECT_NEAR(visc_at_density(RG_CO2, 300.0, 1029.27) / 132.55, 1.0, 0.03);
    for (double rho : {35.0, 75.1}) {
        const double ref = 11.2 + jst_residual(rho / 162.66, 190.56, 45.39, 16.043);
        EXPECT_NEAR(visc_at_density(RG_CH4, 300.0, rho) / ref, 1.0, 0.03) << "CH4 at " << rho << " kg/m3";
    }
}

// As the density vanishes the method becomes the Chapman-Enskog dilute-gas
// viscosity 26.69 Fc sqrt(M T)/(sigma^2 Omega) with sigma = 0.809 Vc^(1/3),
// Fc = 1 - 0.2756 omega for a non-polar gas and the Neufeld collision integral.
TEST(RealgasViscosity, ZeroDensityLimitIsChapmanEnskog) {
    const RgComponentData& n2 = rg_component(RG_N2);
    const double T = 400.0;
    const double ts = 1.2593 * T / n2.tc;
    const double omega = 1.16145 * std::pow(ts, -0.14874) + 0.52487 * std::exp(-0.7732 * ts) +
                         2.16178 * std::exp(-2.43787 * ts);
    const double sigma = 0.809 * std::cbrt(1000.0 * n2.vc);
    const double dilute =
        26.69 * (1.0 - 0.2756 * n2.omega) * std::sqrt(1000.0 * n2.mw * T) / (sigma * sigma * omega);
    RealgasStorage g = select({RG_N2}, {1.0});
    EXPECT_NEAR(gasvis(g, 1e-3, T, 1.0), dilute, 2e-4 * dilute);
    const double at_zero = gasvis(g, 0.0, T, 1.0);
    EXPECT_TRUE(std::isfinite(at_zero));
    EXPECT_NEAR(at_zero, dilute, 2e-4 * dilute);
    // The density correction raises the viscosity of a compressed gas.
    EXPECT_GT(gasvis(g, 2e7, T, 1.0), 1.05 * dilute);
}

// A mixture with a single non-zero mole fraction is that pure gas, and a
// dilute mixture lies between its components.
TEST(RealgasViscosity, MixtureRules) {
    const double P = 5e6, T = 350.0, Z = 0.9;
    RealgasStorage pure = select({RG_CO2}, {1.0});
    RealgasStorage mix = select({RG_H2O, RG_CO2, RG_CH4}, {0.0, 1.0, 0.0});
    EXPECT_NEAR(gasvis(mix, P, T, Z), gasvis(pure, P, T, Z), 1e-10 * gasvis(pure, P, T, Z));

    RealgasStorage co2 = select({RG_CO2}, {1.0});
    RealgasStorage ch4 = select({RG_CH4}, {1.0});
    RealgasStorage half = select({RG_CO2, RG_CH4}, {0.5, 0.5});
    const double v1 = gasvis(co2, 1e5, T, 1.0), v2 = gasvis(ch4, 1e5, T, 1.0), vm = gasvis(half, 1e5, T, 1.0);
    EXPECT_GT(vm, std::min(v1, v2));
    EXPECT_LT(vm, std::max(v1, v2));
}
