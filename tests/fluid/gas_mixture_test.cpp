// Gas-phase properties of the H2O-CO2 mixture: the Redlich-Kwong density and
// enthalpy against the CO2 reference equation (Span-Wagner) at T >= 109 C, the
// CO2 viscosity correlation against Fenghour et al., the mixing rule's closed
// form and limits, and the partial-pressure method's limits.
#include <gtest/gtest.h>

#include <cmath>

#include "common/record_file.hpp"
#include "common/run.hpp"
#include "fluid/co2_reference.hpp"
#include "fluid/co2_rk.hpp"
#include "fluid/co2_table.hpp"
#include "fluid/co2_table_gen.hpp"
#include "fluid/gas_mixture.hpp"
#include "fluid/water.hpp"

using namespace kx::fluid;

namespace {
void load_table(kx::Run& r) {
    kx::RecordFile f(std::string(KX_SOURCE_DIR) + "/data/CO2TAB");
    f.open_old();
    readco2tab(r, f);
}
}  // namespace

TEST(GasMixture, RedlichKwongPureCo2AgainstTheReferenceEquation) {
    // Densities within 0.5 %, enthalpy differences within 5 kJ/kg, at 150-200 C.
    struct Row {
        double T, Pbar;
    };
    double h_ref0 = 0, h_rk0 = 0;
    bool first = true;
    for (const Row& r : {Row{150, 10}, Row{150, 100}, Row{150, 200}, Row{200, 10}, Row{200, 100}, Row{200, 200}}) {
        double rho = 0, h = 0;
        denenth(r.T, r.Pbar, 0.0, 44.0098, rho, h);
        const double rs = co2ref::density(r.T + 273.15, r.Pbar * 1e5);
        const double hs = co2ref::at(r.T + 273.15, rs).h;
        EXPECT_NEAR(rho, rs, 0.005 * rs) << r.T << " " << r.Pbar;
        if (first) {
            h_ref0 = hs;
            h_rk0 = h;
            first = false;
        }
        EXPECT_NEAR(h - h_rk0, hs - h_ref0, 5000.0) << r.T << " " << r.Pbar;
    }
    // The table's shifted enthalpy (as ncg returns it) and the Redlich-Kwong
    // enthalpy share one reference: within 6 kJ/kg at 150 C.
    kx::Run run;
    load_table(run);
    double D, V, H, rho, h;
    ncg(run.fl.co2, 0, 150.0, 1e7, D, V, H);
    denenth(150.0, 100.0, 0.0, 44.0098, rho, h);
    EXPECT_NEAR(H, h, 6000.0);
}

TEST(GasMixture, Co2ViscosityCorrelation) {
    // Against Fenghour et al. (1998) at the reference equation's density: 2 % at
    // 1 bar, 10 % in the dense range.
    for (double T : {25.0, 100.0, 200.0}) {
        const double rs = co2ref::density(T + 273.15, 1e5);
        EXPECT_NEAR(visgas_kernel(T, 1e5), co2ref::viscosity(T + 273.15, rs), 0.02 * co2ref::viscosity(T + 273.15, rs)) << T;
    }
    for (double T : {50.0, 150.0})
        for (double P : {100e5, 200e5}) {
            const double eta = co2ref::viscosity(T + 273.15, co2ref::density(T + 273.15, P));
            EXPECT_NEAR(visgas_kernel(T, P), eta, 0.10 * eta) << T << " " << P;
        }
    // Interval choice: 100 bar exactly is the 100-bar quartic; 350 bar extrapolates
    // the 200-300 bar interval with weight 1.5.
    auto quartic = [](double a0, double a1, double a2, double a3, double a4, double T) {
        return 1e-8 * (a0 + T * (a1 + T * (a2 + T * (a3 + T * a4))));
    };
    EXPECT_NEAR(visgas_kernel(60.0, 100e5), quartic(3918.9, -35.984, 0.25825, -7.1178e-4, 6.9578e-7, 60.0), 1e-16);
    const double v200 = quartic(13156.6, -179.352, 1.12474, -2.98864e-3, 2.85911e-6, 60.0);
    const double v300 = quartic(14796.8, -160.731, 0.850257, -1.99076e-3, 1.73423e-6, 60.0);
    EXPECT_NEAR(visgas_kernel(60.0, 350e5), v200 + 1.5 * (v300 - v200), 1e-15);
}

TEST(GasMixture, ViscosityMixingRule) {
    double mu = 0;
    gasmixvisc(0.5, 0.5, 18.0, 44.0, 0.0, 2e-5, mu);
    EXPECT_EQ(mu, 2e-5);  // a zero component viscosity returns the second one
    gasmixvisc(0.3, 0.7, 30.0, 30.0, 1.5e-5, 1.5e-5, mu);
    EXPECT_NEAR(mu, 1.5e-5, 1e-18);  // identical components
    gasmixvisc(1.0, 0.0, 18.0, 44.0, 1.2e-5, 2e-5, mu);
    EXPECT_NEAR(mu, 1.2e-5, 1e-18);  // pure first component
    // By hand: z1 = 0.5 sqrt(18)/(0.5 sqrt(18) + 0.5 sqrt(44)).
    const double z1 = std::sqrt(18.0) / (std::sqrt(18.0) + std::sqrt(44.0)), z2 = 1 - z1;
    const double e = std::pow(2 * std::sqrt(18.0 * 44.0) / 62.0, 0.375);
    gasmixvisc(0.5, 0.5, 18.0, 44.0, 1.2e-5, 2e-5, mu);
    EXPECT_NEAR(mu, 1.0 / (z1 * z1 / 1.2e-5 + z2 * z2 / 2e-5 + 2 * z1 * z2 * e / std::sqrt(1.2e-5 * 2e-5)), 1e-18);
}

TEST(GasMixture, PartialPressureMethodLimits) {
    kx::Run r;
    load_table(r);
    // X = 0: pure CO2 from the table.
    double rho, mu, h, D, V, H;
    gasmixprop_psat(r, 1e7, 60.0, 0.0, rho, mu, h, 1);
    ncg(r.fl.co2, 0, 60.0, 1e7, D, V, H);
    EXPECT_EQ(rho, D);
    EXPECT_EQ(h, H);
    // X = 1: steam, 150 C and 1 bar: 0.5164 kg/m3, h 2776.6 kJ/kg (IAPWS-IF97),
    // within the IFC-67 difference.
    gasmixprop_psat(r, 1e5, 150.0, 1.0, rho, mu, h, 1);
    EXPECT_NEAR(rho, 0.5164, 0.002 * 0.5164);
    EXPECT_NEAR(h, 2776.6e3, 2e3);
    // Water partial pressure below saturation: the water component is steam at its
    // partial pressure, so the mixture density is that steam plus the CO2 share.
    const double X = 0.01, y = (X / 18.015268) / ((1 - X) / 44.0098 + X / 18.015268);
    gasmixprop_psat(r, 1e6, 150.0, X, rho, mu, h, 1);
    double rv, uv;
    supst(150.0, y * 1e6, rv, uv);
    ncg(r.fl.co2, 0, 150.0, 1e6, D, V, H);
    EXPECT_NEAR(rho, rv + (1 - y) * D, 1e-12);
    EXPECT_EQ(r.flw.konit.fail, 0);
    // IE(16) selects the method.
    r.drv.eosel.ie[16] = 1;
    double r1, m1, h1;
    gasmixprop(r, 1e7, 60.0, 0.3, r1, m1, h1, 1);
    ncg(r.fl.co2, 1, 60.0, 1e7, D, V, H);
    EXPECT_EQ(r1, D);
    EXPECT_EQ(h1, H);
}

TEST(GasMixture, RedlichKwongMethodBlendsAcrossTheSwitchInterval) {
    kx::Run r;
    load_table(r);
    r.drv.eosel.ie[16] = 2;
    const double P = 1e7, X = 0.02;
    double rl, ml, hl, ru, mu_, hu, rm, mm, hm;
    gasmixprop(r, P, 99.0, X, rl, ml, hl, 1);
    gasmixprop(r, P, 109.0, X, ru, mu_, hu, 1);
    gasmixprop(r, P, 104.0, X, rm, mm, hm, 1);
    EXPECT_GT(rm, std::min(rl, ru) * 0.98);
    EXPECT_LT(rm, std::max(rl, ru) * 1.02);
    double rl2, ml2, hl2, ru2, mu2, hu2;
    gasmixprop(r, P, 99.0 + 1e-7, X, rl2, ml2, hl2, 1);
    gasmixprop(r, P, 109.0 - 1e-7, X, ru2, mu2, hu2, 1);
    EXPECT_NEAR(rl2, rl, 1e-5 * rl);
    EXPECT_NEAR(ru2, ru, 1e-5 * ru);
    EXPECT_NEAR(hl2, hl, 1.0);
    EXPECT_NEAR(hu2, hu, 1.0);
    EXPECT_EQ(r.fl.incre.w1, 1);
    // X = 1 takes the steam viscosity.
    double rs, ms, hs, rv, uv, mv;
    gasmixprop(r, 1e5, 150.0, 1.0, rs, ms, hs, 1);
    supst(150.0, 1e5, rv, uv);
    viss(150.0, 1e5, rv, mv);
    EXPECT_EQ(ms, mv);
}
