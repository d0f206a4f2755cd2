// Cubic equations of state of the real-gas facility: roots, critical point,
// one-component limit, thermodynamic consistency of fugacity coefficients and
// departures, densities against reference data, ideal-gas changes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fluid/realgas.hpp"

using namespace kx::fluid;
using kx::i64;

namespace {

const RgEos kAll[] = {RgEos::pr, RgEos::rk, RgEos::srk};

const char* eos_name(RgEos e) { return e == RgEos::pr ? "PR" : e == RgEos::rk ? "RK" : "SRK"; }

RealgasStorage select(RgEos eos, std::vector<i64> ids, std::vector<double> y) {
    RealgasStorage g;
    rg_select(g, eos, ids.data(), static_cast<i64>(ids.size()));
    for (std::size_t i = 0; i < y.size(); ++i) g.ra09.y[i + 1] = y[i];
    return g;
}

struct State {
    double zl, zg, rhog, rhol;
    i64 nroot;
};

State solve(RealgasStorage& g, double P, double T) {
    State s{};
    zcomp(g, P, T, 'G', s.zl, s.zg, s.rhog, s.rhol, s.nroot);
    return s;
}

// ln phi of the mixture from the departures: (G - G_ideal)/RT = -H_dep/RT + S_dep/R.
double ln_phi_mix(RealgasStorage& g, double P, double T) {
    State s = solve(g, P, T);
    hs_dep(g, T, s.zg);
    return -g.rp02[3] / (RG_R * T) + g.rp02[4] / RG_R;
}

}  // namespace

TEST(RealgasCubic, RootsOfKnownCubics) {
    struct Case {
        const char* what;
        double r1, r2, r3;       // real roots (or r2 = r3 = nan for one real root 2 with Z^2 + 1)
        double zmax, zmin;
        i64 nroot;
    };
    const Case cases[] = {
        {"three positive roots", 0.1, 0.5, 0.9, 0.9, 0.1, 3},
        {"one negative root", -0.2, 0.3, 0.7, 0.7, 0.3, 3},
        {"no non-negative root", -0.1, -0.2, -0.3, -0.1, 1e10, 3},
        {"triple root", 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 3},
    };
    for (const Case& c : cases) {
        const double c2 = -(c.r1 + c.r2 + c.r3);
        const double c1 = c.r1 * c.r2 + c.r1 * c.r3 + c.r2 * c.r3;
        const double c0 = -c.r1 * c.r2 * c.r3;
        double zmax = 0, zmin = 0;
        i64 n = 0;
        croot(c2, c1, c0, zmax, zmin, n);
        EXPECT_NEAR(zmax, c.zmax, 1e-9) << c.what;
        EXPECT_NEAR(zmin, c.zmin, 1e-9) << c.what;
        EXPECT_EQ(n, c.nroot) << c.what;
    }
    // (Z - 2)(Z^2 + 1): one real root.
    double zmax = 0, zmin = 0;
    i64 n = 0;
    croot(-2.0, 1.0, -2.0, zmax, zmin, n);
    EXPECT_NEAR(zmax, 2.0, 1e-12);
    EXPECT_NEAR(zmin, 2.0, 1e-12);
    EXPECT_EQ(n, 1);
    // A cubic a rounding step away from a triple root stays finite.
    const double z0 = 0.3074;
    croot(-3 * z0, 3 * z0 * z0 * (1 - 1e-15), -z0 * z0 * z0, zmax, zmin, n);
    EXPECT_NEAR(zmax, z0, 1e-4);
    EXPECT_NEAR(zmin, z0, 1e-4);
}

// At the critical point each cubic has a triple root at its critical
// compressibility: 1/3 for RK and SRK, and for PR
// Zc = (11 - 2 sqrt7 sinh(asinh(13/(7 sqrt7))/3))/32 = 0.30740.
TEST(RealgasCubic, CriticalCompressibilityIsTheClosedForm) {
    const double c3 = std::cbrt(2.0) - 1.0;
    const double zc_pr = (11.0 - 2.0 * std::sqrt(7.0) * std::sinh(std::asinh(13.0 / (7.0 * std::sqrt(7.0))) / 3.0)) / 32.0;
    EXPECT_NEAR(zc_pr, 0.3074, 1e-4);
    struct Case {
        RgEos eos;
        double omega_a, omega_b, zc;   // exact critical A, B and Z
        double rounded_a, rounded_b;   // the equation's published constants
    };
    const double b_pr = 1.0 - 3.0 * zc_pr;   // from c2 = -(1 - B) = -3 Zc
    const double a_pr_c = 3.0 * zc_pr * zc_pr + 3.0 * b_pr * b_pr + 2.0 * b_pr;
    const Case cases[] = {
        {RgEos::rk, 1.0 / (9.0 * c3), c3 / 3.0, 1.0 / 3.0, 0.42748, 0.08664},
        {RgEos::srk, 1.0 / (9.0 * c3), c3 / 3.0, 1.0 / 3.0, 0.42747, 0.08664},
        {RgEos::pr, a_pr_c, b_pr, zc_pr, 0.45724, 0.07780},
    };
    for (const Case& c : cases) {
        double c2, c1, c0, zmax, zmin;
        i64 n;
        cubic_coefficients(c.eos, c.omega_a, c.omega_b, c2, c1, c0);
        croot(c2, c1, c0, zmax, zmin, n);
        EXPECT_NEAR(zmax, c.zc, 1e-4) << eos_name(c.eos);
        EXPECT_NEAR(zmin, c.zc, 1e-4) << eos_name(c.eos);
        EXPECT_TRUE(std::isfinite(zmax) && std::isfinite(zmin));

        // Each pure component at its own (Tc, Pc): A and B are the equation's
        // constants, and Z lies near Zc (the constants are rounded, and a
        // triple root moves with the cube root of a perturbation).
        for (i64 id : {RG_CO2, RG_CH4, RG_N2, RG_H2O}) {
            RealgasStorage g = select(c.eos, {id}, {1.0});
            const RgComponentData& d = rg_component(id);
            State s = solve(g, d.pc, d.tc);
            EXPECT_NEAR(g.rp01.A, c.rounded_a, 1e-6) << eos_name(c.eos) << " " << d.name;
            EXPECT_NEAR(g.rp01.B, c.rounded_b, 1e-6) << eos_name(c.eos) << " " << d.name;
            EXPECT_NEAR(s.zg, c.zc, 0.02) << eos_name(c.eos) << " " << d.name;
        }
    }
}

// A mixture in which only one mole fraction is non-zero behaves as that pure
// component.
TEST(RealgasCubic, PureComponentAndMixtureFormulasAgree) {
    for (RgEos eos : kAll) {
        for (double T : {320.0, 480.0}) {
            const double P = 8e6;
            RealgasStorage pure = select(eos, {RG_CO2}, {1.0});
            RealgasStorage mix = select(eos, {RG_H2O, RG_CO2, RG_CH4}, {0.0, 1.0, 0.0});
            State sp = solve(pure, P, T);
            State sm = solve(mix, P, T);
            EXPECT_NEAR(sp.zg, sm.zg, 1e-12) << eos_name(eos);
            EXPECT_NEAR(sp.rhog, sm.rhog, 1e-9 * sp.rhog) << eos_name(eos);
            fugac(pure, P, T, sp.zg);
            fugac(mix, P, T, sm.zg);
            // PR's one-component formula carries 2 sqrt2 where the mixture
            // formula uses 2.828.
            const double tol = eos == RgEos::pr ? 1e-3 : 1e-10;
            EXPECT_NEAR(std::log(pure.ra09.phi[1]), std::log(mix.ra09.phi[2]), tol) << eos_name(eos);
            hs_dep(pure, T, sp.zg);
            hs_dep(mix, T, sm.zg);
            EXPECT_NEAR(pure.rp02[3], mix.rp02[3], 1e-9 * std::abs(pure.rp02[3])) << eos_name(eos);
            EXPECT_NEAR(pure.rp02[4], mix.rp02[4], 1e-9 * std::abs(pure.rp02[4])) << eos_name(eos);
        }
    }
}

// The RK mixture attraction has no interaction parameters: changing the RK
// table changes nothing, while changing the SRK table does.
TEST(RealgasCubic, RkMixtureIgnoresInteractionTable) {
    for (RgEos eos : {RgEos::rk, RgEos::srk}) {
        RealgasStorage g = select(eos, {RG_H2O, RG_CO2, RG_CH4}, {0.2, 0.5, 0.3});
        const double z0 = solve(g, 1e7, 400.0).zg;
        RgTab3& k = eos == RgEos::rk ? g.ra02.rk : g.ra02.srk;
        for (auto& row : k) row.fill(0.3);
        const double z1 = solve(g, 1e7, 400.0).zg;
        if (eos == RgEos::rk) EXPECT_DOUBLE_EQ(z0, z1);
        else EXPECT_GT(std::abs(z1 - z0), 1e-3);
    }
}

// Fugacity coefficients are partial molar quantities of the departure
// functions: n ln(phi_mix) differentiated by mole number gives ln phi_i, the
// composition average of ln phi_i is ln phi_mix, and Gibbs-Duhem holds.
TEST(RealgasCubic, FugacityConsistentWithDepartures) {
    const std::vector<i64> ids = {RG_H2O, RG_CO2, RG_CH4};
    const std::vector<double> y = {0.1, 0.6, 0.3};
    struct StateTP { double P, T; };
    for (RgEos eos : kAll) {
        for (StateTP st : {StateTP{1e7, 350.0}, StateTP{3e6, 500.0}}) {
            RealgasStorage g = select(eos, ids, y);
            State s = solve(g, st.P, st.T);
            fugac(g, st.P, st.T, s.zg);
            const RgVec3 lnphi = {0, std::log(g.ra09.phi[1]), std::log(g.ra09.phi[2]), std::log(g.ra09.phi[3])};
            const double mix = ln_phi_mix(g, st.P, st.T);
            EXPECT_NEAR(y[0] * lnphi[1] + y[1] * lnphi[2] + y[2] * lnphi[3], mix, 1e-12) << eos_name(eos);

            // PR uses 2.414, 0.414 and 2.828 for 1 + sqrt2, sqrt2 - 1 and 2 sqrt2,
            // which leaves a residual near 1e-6.
            const double tol = eos == RgEos::pr ? 1e-5 : 1e-8;
            const double h = 1e-5;
            for (i64 k = 1; k <= 3; ++k) {
                auto n_lnphi = [&](double dn) {
                    std::vector<double> n = y;
                    n[static_cast<std::size_t>(k - 1)] += dn;
                    const double ntot = n[0] + n[1] + n[2];
                    RealgasStorage gk = select(eos, ids, {n[0] / ntot, n[1] / ntot, n[2] / ntot});
                    return ntot * ln_phi_mix(gk, st.P, st.T);
                };
                const double fd = (n_lnphi(h) - n_lnphi(-h)) / (2 * h);
                EXPECT_NEAR(fd, lnphi[k], tol * std::max(1.0, std::abs(lnphi[k])))
                    << eos_name(eos) << " component " << k << " at " << st.T << " K";

                // Gibbs-Duhem: sum_i y_i d(ln phi_i)/dn_k = 0.
                auto lnphis = [&](double dn) {
                    std::vector<double> n = y;
                    n[static_cast<std::size_t>(k - 1)] += dn;
                    const double ntot = n[0] + n[1] + n[2];
                    RealgasStorage gk = select(eos, ids, {n[0] / ntot, n[1] / ntot, n[2] / ntot});
                    State sk = solve(gk, st.P, st.T);
                    fugac(gk, st.P, st.T, sk.zg);
                    return gk.ra09.phi;
                };
                const RgVec3 pp = lnphis(h), pm = lnphis(-h);
                double gd = 0.0, scale = 0.0;
                for (i64 i = 1; i <= 3; ++i) {
                    const double d = (std::log(pp[i]) - std::log(pm[i])) / (2 * h);
                    gd += y[static_cast<std::size_t>(i - 1)] * d;
                    scale += std::abs(y[static_cast<std::size_t>(i - 1)] * d);
                }
                EXPECT_LT(std::abs(gd), tol * std::max(scale, 1e-3)) << eos_name(eos) << " Gibbs-Duhem " << k;
            }
        }
    }
}

// The enthalpy departure is the temperature derivative of the residual Gibbs
// energy: d(ln phi_mix)/dT at constant P and y = H_dep/(R T^2). Water is in
// the mixture, so the PR water temperature function is exercised across the
// whole temperature range.
TEST(RealgasCubic, EnthalpyDepartureIsTemperatureDerivative) {
    for (RgEos eos : kAll) {
        for (double T : {330.0, 420.0, 560.0}) {
            const double P = 6e6;
            RealgasStorage g = select(eos, {RG_H2O, RG_CO2, RG_CH4}, {0.05, 0.7, 0.25});
            const double dT = 1e-3;
            const double fd = (ln_phi_mix(g, P, T + dT) - ln_phi_mix(g, P, T - dT)) / (2 * dT);
            State s = solve(g, P, T);
            hs_dep(g, T, s.zg);
            const double expect = g.rp02[3] / (RG_R * T * T);
            const double tol = eos == RgEos::pr ? 1e-5 : 1e-7;
            EXPECT_NEAR(fd, expect, tol * std::abs(expect)) << eos_name(eos) << " at " << T << " K";
        }
    }
}

// Densities of pure gases against reference data.
//  CO2: Span & Wagner (1996) equation of state, J. Phys. Chem. Ref. Data 25,
//       1509 (values computed with it in the project's CO2 data notes).
//  CH4: virial equation Z = 1 + B rho + C rho^2 with B = -42.8 cm3/mol and
//       C = 2500 cm6/mol2 at 300 K (Dymond & Smith compilation; Douslin et al.
//       1964): Z = 0.9662 at 2 MPa, 0.856 at 10 MPa.
//  N2:  the same with B = -4.2 cm3/mol, C = 1400 cm6/mol2 at 300 K:
//       Z = 0.9972 at 5 MPa, 1.004 at 10 MPa.
// Tolerances are the known accuracy of each cubic: a few percent for gas-like
// states, wider for dense supercritical CO2, where SRK and RK are known to
// underestimate the density by 10 % or more.
TEST(RealgasCubic, DensitiesAgainstReferenceData) {
    struct Case {
        i64 id;
        double T, P, rho;
        bool dense;
    };
    const Case cases[] = {
        {RG_CO2, 300.0, 0.1e6, 1.7730, false},   {RG_CO2, 290.0, 5e6, 148.41, false},
        {RG_CO2, 480.0, 10e6, 119.65, false},    {RG_CO2, 373.15, 30e6, 661.866, true},
        {RG_CO2, 333.15, 20e6, 723.682, true},   {RG_CH4, 300.0, 2e6, 13.31, false},
        {RG_CH4, 300.0, 10e6, 75.1, false},      {RG_N2, 300.0, 5e6, 56.31, false},
        {RG_N2, 300.0, 10e6, 111.9, false},
    };
    for (const Case& c : cases) {
        for (RgEos eos : kAll) {
            RealgasStorage g = select(eos, {c.id}, {1.0});
            State s = solve(g, c.P, c.T);
            double tol = 0.0;
            if (!c.dense) tol = eos == RgEos::rk ? 0.05 : 0.03;
            else tol = eos == RgEos::pr ? 0.05 : eos == RgEos::rk ? 0.10 : 0.15;
            // Dense states may have three roots; the gas-like root is the
            // largest Z and the liquid-like one the smallest.
            const double rho = c.dense ? s.rhol : s.rhog;
            EXPECT_NEAR(rho / c.rho, 1.0, tol) << eos_name(eos) << " " << rg_component(c.id).name << " at "
                                               << c.T << " K, " << c.P << " Pa: " << rho;
        }
    }
}

// Ideal-gas enthalpy and entropy changes from 300 K to 500 K at 1 bar against
// the JANAF tables (Chase 1998): H(500) - H(300) and S(500) - S(300).
TEST(RealgasCubic, IdealGasChangesAgainstJanaf) {
    struct Case {
        i64 id;
        double dh;   // kJ/mol
        double ds;   // J/(mol K)
    };
    const Case cases[] = {
        {RG_CO2, 8.305 - 0.069, 234.901 - 213.915},
        {RG_CH4, 8.200 - 0.067, 207.014 - 186.371},
        {RG_N2, 5.911 - 0.054, 206.739 - 191.789},
        {RG_H2O, 6.925 - 0.062, 206.534 - 188.928},
    };
    for (const Case& c : cases) {
        RealgasStorage g = select(RgEos::pr, {c.id}, {1.0});
        hs_ide(g, 300.0, 500.0, 1e5, 1e5);
        EXPECT_NEAR(g.rp02[1] / 1e6, c.dh, 0.01 * c.dh) << rg_component(c.id).name;
        EXPECT_NEAR(g.rp02[2] / 1e3, c.ds, 0.01 * c.ds) << rg_component(c.id).name;
        EXPECT_DOUBLE_EQ(g.gaseos2.h_ideal, g.rp02[1]);
        // Isothermal expansion: S changes by -R ln(Py/Px) only.
        hs_ide(g, 400.0, 400.0, 1e5, 1e6);
        EXPECT_NEAR(g.rp02[1], 0.0, 1e-9);
        EXPECT_NEAR(g.rp02[2], -RG_R * std::log(10.0), 1e-9);
    }
}
