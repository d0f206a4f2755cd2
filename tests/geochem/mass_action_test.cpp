// Mass action: complexes and totals against the mass-action law and the
// conservation of each component, the total derivatives against central
// differences in ln c, saturation indices and gas states in closed form.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_system.hpp"
#include "geochem/activity.hpp"
#include "geochem/mass_action.hpp"

namespace kx {
namespace {

using namespace testsys;

struct Fixture {
    kx::Run r;
    geochem::Workspace w;
    Fixture() {
        build(r);
        w = solution(r, 0.6, 0.55, 2e-6, 3e-3);
        w.Xh2o = 0.93;
        w.logk_aq(OH) = 13.99; w.logk_aq(NACL) = 0.78; w.logk_aq(CO2AQ) = -6.34; w.logk_aq(CO3) = 10.33;
        w.logk_min(1) = 1.58;
        w.logk_gas(1) = -7.82;
        w.cs(NACL) = 0.05;
        geochem::hkfpar(r, 25.0, 298.15, w.A, w.B, w.bnacl, w.bnacl_ion);
        geochem::dh_hkf81(r, w);
    }
    double a(i64 p) const { return w.cp(p) * w.gamp(p); }
};

TEST(CsCp, ComplexesObeyMassActionAndTotalsConserveComponents) {
    Fixture f;
    auto& w = f.w;
    geochem::cs_cp(f.r, w);
    const double aw = w.gamp(H2O);
    EXPECT_NEAR(w.cs(NACL) * w.gamc(NACL), f.a(NA) * f.a(CL) / std::pow(10.0, 0.78), 1e-12 * w.cs(NACL));
    EXPECT_NEAR(w.cs(OH) * w.gamc(OH), aw / f.a(H) / std::pow(10.0, 13.99), 1e-12 * w.cs(OH));
    EXPECT_NEAR(w.cs(CO2AQ) * w.gamc(CO2AQ), f.a(H) * f.a(HCO3) / aw / std::pow(10.0, -6.34), 1e-12 * w.cs(CO2AQ));
    const double x = w.Xh2o;
    EXPECT_NEAR(w.U2(NA), x * (w.cp(NA) + w.cs(NACL)), 1e-15);
    EXPECT_NEAR(w.U2(CL), x * (w.cp(CL) + w.cs(NACL)), 1e-15);
    EXPECT_NEAR(w.U2(H), x * (w.cp(H) - w.cs(OH) + w.cs(CO2AQ) - w.cs(CO3)), 1e-15);
    EXPECT_NEAR(w.U2(HCO3), x * (w.cp(HCO3) + w.cs(CO2AQ) + w.cs(CO3)), 1e-15);
    EXPECT_NEAR(w.U2(H2O), x * (55.50929781 + w.cs(OH) - w.cs(CO2AQ)), 1e-12);
    EXPECT_NEAR(w.ph, -std::log10(f.a(H)), 1e-14);
}

TEST(CsCp, TotalDerivativesAgainstCentralDifferencesInLnC) {
    Fixture f;
    auto& w = f.w;
    geochem::cs_cp(f.r, w);
    const Arr2<double> D = w.D;
    const double h = 1e-5;
    for (i64 j = NA; j <= HCO3; ++j) {   // every primary but water (activity coefficients held)
        const double c0 = w.cp(j);
        w.cp(j) = c0 * std::exp(h);
        geochem::cs_cp(f.r, w);
        const Arr<double> up = w.U2;
        w.cp(j) = c0 * std::exp(-h);
        geochem::cs_cp(f.r, w);
        w.cp(j) = c0;
        for (i64 i = 1; i <= w.n.npri; ++i) {
            const double fd = (up(i) - w.U2(i)) / (2.0 * h);
            // truncation of order h^2 plus the rounding of the large water total
            EXPECT_NEAR(D(i, j), fd, 1e-8 * std::fabs(fd) + 1e-15 * std::fabs(up(i)) / h) << i << " " << j;
        }
    }
}

TEST(CsCp, ComplexConcentrationsAreCappedAndFloored) {
    Fixture f;
    auto& w = f.w;
    w.logk_aq(NACL) = -20.0;    // far above the cap
    w.logk_aq(CO3) = 400.0;     // below 1e-300
    geochem::cs_cp(f.r, w);
    EXPECT_DOUBLE_EQ(w.cs(NACL), 6.0);   // the maximum ionic strength of the system
    EXPECT_EQ(w.cs(CO3), 1e-300);
}

TEST(CmqCp, SaturationIndexAndFreeGasInClosedForm) {
    Fixture f;
    auto& w = f.w;
    w.si(1) = -0.25;
    w.sg2 = 0.2; w.sl = 0.8; w.CG = 30.0;
    w.fugac(1) = 0.97;
    geochem::cmq_cp(f.r, w);
    EXPECT_EQ(w.si_prev(1), -0.25);
    EXPECT_NEAR(w.si(1), std::log10(f.a(NA) * f.a(CL)) - 1.58, 1e-13);
    const double p = f.a(H) * f.a(HCO3) / w.gamp(H2O) / std::pow(10.0, -7.82) / 0.97;
    EXPECT_NEAR(w.pgas(1) / p, 1.0, 1e-13);
    EXPECT_NEAR(w.cmg(1), p * 0.2 / (0.8 * 30.0), 1e-13 * w.cmg(1));
    EXPECT_EQ(w.gas_res(1), 0.0);

    // amount derivatives against central differences in ln c; water row 0
    const Arr2<double> d = w.dcmg;
    const double h = 1e-5;
    for (i64 j = 1; j <= w.n.npri; ++j) {
        const double c0 = w.cp(j);
        w.cp(j) = c0 * std::exp(h);
        geochem::cmq_cp(f.r, w);
        const double up = w.cmg(1);
        w.cp(j) = c0 * std::exp(-h);
        geochem::cmq_cp(f.r, w);
        w.cp(j) = c0;
        const double fd = j == H2O ? 0.0 : (up - w.cmg(1)) / (2.0 * h);
        EXPECT_NEAR(d(1, j), fd, 1e-8 * w.cmg(1)) << j;
    }

    // no gas phase: no amount, a defined pressure
    w.sg2 = 0.0;
    geochem::cmq_cp(f.r, w);
    EXPECT_EQ(w.cmg(1), 0.0);
    EXPECT_NEAR(w.pgas(1) / p, 1.0, 1e-13);
    w.sg2 = 0.2; w.CG = 0.0;   // a gas factor of 0 gives no amount rather than infinity
    geochem::cmq_cp(f.r, w);
    EXPECT_EQ(w.cmg(1), 0.0);
}

TEST(CmqCp, FixedPressureGasResidualVanishesAtItsEquilibriumPressure) {
    Fixture f;
    auto& w = f.w;
    w.sg2 = 0.2; w.sl = 0.8; w.CG = 30.0;
    geochem::cmq_cp(f.r, w);
    const double peq = w.pgas(1);
    f.r.chs.gasfix.flag(1) = 1;
    w.pgas(1) = peq;
    geochem::cmq_cp(f.r, w);
    EXPECT_NEAR(w.gas_res(1), 0.0, 1e-13);
    EXPECT_EQ(w.pgas(1), peq);
    for (i64 j = 1; j <= w.n.npri; ++j) EXPECT_EQ(w.dcmg(1, j), 0.0);
    w.pgas(1) = 10.0 * peq;
    geochem::cmq_cp(f.r, w);
    EXPECT_NEAR(w.gas_res(1), -1.0, 1e-13);
}

}  // namespace
}  // namespace kx
