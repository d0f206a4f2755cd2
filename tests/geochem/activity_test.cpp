// Extended Debye-Hueckel model: parameters against published tables, NaCl
// against Robinson and Stokes, water activity against Gibbs-Duhem, the
// CO2-like and salting-out neutral species, dilute and degenerate solutions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "chem_system.hpp"
#include "chem_input/db_pitzer.hpp"
#include "geochem/activity.hpp"
#include "geochem/logk.hpp"
#include "geochem/pitzer.hpp"

namespace kx {
namespace {

using namespace testsys;

TEST(Hkfpar, DebyeHueckelAandBAgainstPublishedTable) {
    // Extended Debye-Hueckel A and B along the saturation curve of the LLNL
    // data0.com.V8.R6 database (SUPCRT92 water properties).
    const double t[] = {0.01, 25, 60, 100, 150, 200, 250, 300};
    const double a[] = {0.4939, 0.5114, 0.5465, 0.5995, 0.6855, 0.7994, 0.9593, 1.2180};
    const double b[] = {0.3253, 0.3288, 0.3346, 0.3421, 0.3525, 0.3639, 0.3766, 0.3925};
    kx::Run r;
    for (int i = 0; i < 8; ++i) {
        double A, B, bn, bi;
        geochem::hkfpar(r, t[i], t[i] + 273.15, A, B, bn, bi);
        EXPECT_NEAR(B / b[i], 1.0, 0.01) << t[i];
        // The A polynomial follows the table within 1 % to 200 C; above it
        // rises faster (2.1 % at 250 C, 2.9 % at 300 C).
        EXPECT_NEAR(A / a[i], 1.0, t[i] <= 200 ? 0.0101 : 0.03) << t[i];
    }
}

// Pure NaCl solution of molality m at 25 C (no ion pairing).
struct Nacl {
    kx::Run r;
    Nacl() { build(r); }
    geochem::Workspace eval(double m) {
        geochem::Workspace w = solution(r, m, m, 1e-30, 1e-30);
        geochem::hkfpar(r, 25.0, 298.15, w.A, w.B, w.bnacl, w.bnacl_ion);
        geochem::dh_hkf81(r, w);
        return w;
    }
    double ln_gamma_pm(double m) {
        const geochem::Workspace w = eval(m);
        return 0.5 * std::log(w.gamp(NA) * w.gamp(CL));
    }
};

// Water activity that the model's own activity coefficients imply through
// Gibbs-Duhem: ln aw = -(2/55.50929781) [m + m ln g(m) - int_0^m ln g dm'],
// integrated in s = sqrt(m') where the integrand is smooth (Simpson).
double gibbs_duhem_aw(Nacl& s, double m) {
    const int n = 2000;
    const double smax = std::sqrt(m), hs = smax / n;
    double integral = 0.0;
    for (int i = 0; i <= n; ++i) {
        const double sv = i * hs;
        const double f = sv == 0.0 ? 0.0 : s.ln_gamma_pm(sv * sv) * 2.0 * sv;
        integral += f * (i == 0 || i == n ? 1.0 : (i % 2 ? 4.0 : 2.0));
    }
    integral *= hs / 3.0;
    return std::exp(-(2.0 / 55.50929781) * (m + m * s.ln_gamma_pm(m) - integral));
}

TEST(DhHkf81, NaClOneMolalAgainstRobinsonStokes) {
    Nacl s;
    const geochem::Workspace w = s.eval(1.0);
    EXPECT_NEAR(w.ionstr, 1.0, 1e-12);
    const double gpm = std::sqrt(w.gamp(NA) * w.gamp(CL));
    const double aw = w.gamp(H2O);
    std::printf("NaCl 1 mol/kg 25 C: gamma+- %.4f (R&S 0.657), aw %.5f (R&S 0.9669, Gibbs-Duhem %.5f)\n", gpm, aw,
                gibbs_duhem_aw(s, 1.0));
    EXPECT_NEAR(gpm / 0.657, 1.0, 0.02);
    EXPECT_NEAR(aw, 0.9669, 0.001);
}

TEST(DhHkf81, WaterActivityIsTheGibbsDuhemPartnerOfTheActivityCoefficients) {
    // Up to 6 mol/kg, where a water activity off by its b(Na+Cl-) term would
    // be 0.88 instead of 0.76.
    Nacl s;
    for (const double m : {0.1, 1.0, 3.0, 6.0}) EXPECT_NEAR(s.eval(m).gamp(H2O), gibbs_duhem_aw(s, m), 2e-4) << m;
}

TEST(DhHkf81, DiluteWaterActivityFollowsTheLimitingLaw) {
    // ln aw -> -(2.303/ln10)(2m/55.50929781)(1 - ln10 A sqrt(m)/3): the
    // Debye-Hueckel part of the osmotic term must survive at tiny strength.
    Nacl s;
    for (const double m : {1e-8, 1e-7, 1e-6}) {
        const geochem::Workspace w = s.eval(m);
        const double lim =
            -(2.303 / std::log(10.0)) * (2.0 * m / 55.50929781) * (1.0 - std::log(10.0) * w.A * std::sqrt(m) / 3.0);
        EXPECT_NEAR(std::log(w.gamp(H2O)) / lim, 1.0, 2e-6) << m << " " << std::log(w.gamp(H2O)) << " " << lim;
    }
}

TEST(DhHkf81, WaterTermSeriesMatchesTheClosedFormWhereBothAreAccurate) {
    for (const double e : {0.05, 0.09, 0.0999}) {
        const double lam = 1.0 + e;
        const double direct = (lam - 2.0 * std::log(lam) - 1.0 / lam) / (e * e * e);
        EXPECT_NEAR(geochem::dh_water_term(e), direct, 1e-11) << e;
    }
    EXPECT_DOUBLE_EQ(geochem::dh_water_term(0.0), 1.0 / 3.0);
    const double e = 1e-4;
    EXPECT_NEAR(geochem::dh_water_term(e), 1.0 / 3.0 - e / 2.0 + 0.6 * e * e - 2.0 / 3.0 * e * e * e, 1e-16);
    EXPECT_NEAR(geochem::dh_water_term(0.1), (1.1 - 2.0 * std::log(1.1) - 1.0 / 1.1) / 1e-3, 1e-12);
}

TEST(DhHkf81, Co2SaltingOutAt25C) {
    // Drummond's expression: gamma of CO2(aq) 1.024, 1.254, 1.920 at I = 0.1, 1, 3.
    Nacl s;
    const double I[] = {0.1, 1.0, 3.0};
    const double g[] = {1.024, 1.254, 1.920};
    for (int i = 0; i < 3; ++i) {
        const geochem::Workspace w = s.eval(I[i]);
        EXPECT_NEAR(w.gamc(CO2AQ), g[i], 0.0015) << I[i];
        EXPECT_NEAR(w.glogc(CO2AQ), std::log10(w.gamc(CO2AQ)), 1e-14);
    }
}

TEST(DhHkf81, SaltingOutNeutralAndIonicStrengthCap) {
    Nacl s;
    chem_input::set_species_constants(s.r, 5 + NACL, 102.0, 0.0);   // salting-out coefficient 2
    const geochem::Workspace w = s.eval(0.5);
    EXPECT_NEAR(w.glogc(NACL), 1.0, 1e-12);
    EXPECT_EQ(w.glogc(OH) < 0.0, true);

    Nacl capped;
    capped.r.chin.constraints(2) = 6.0;
    const geochem::Workspace wc = capped.eval(8.0);
    EXPECT_EQ(wc.ionstr, 6.0);
    const geochem::Workspace w6 = capped.eval(6.0);
    // the activity coefficients differ only through the sum of molalities
    EXPECT_NEAR(wc.glogp(NA) - w6.glogp(NA), -std::log10((1 + 0.018015 * 16) / (1 + 0.018015 * 12)), 1e-12);
}

TEST(DhHkf81, NeutralOnlyAndPureWaterStayFinite) {
    Nacl s;
    // only neutral species: no charged primary gives an osmotic term, so aw = 1
    geochem::Workspace w = solution(s.r, 0.0, 0.0, 0.0, 0.0);
    w.cs(NACL) = 0.5;
    w.cs(CO2AQ) = 0.1;
    geochem::hkfpar(s.r, 25.0, 298.15, w.A, w.B, w.bnacl, w.bnacl_ion);
    geochem::dh_hkf81(s.r, w);
    EXPECT_EQ(w.ionstr, 1e-20);
    EXPECT_EQ(w.gamp(H2O), 1.0);
    EXPECT_NEAR(w.summ, 0.6, 1e-15);
    EXPECT_NEAR(w.glogp(NA), -std::log10(1.0 + 0.018015 * 0.6), 1e-9);

    // pure water: the sum of molalities is 0
    geochem::Workspace p = solution(s.r, 0.0, 0.0, 0.0, 0.0);
    geochem::hkfpar(s.r, 25.0, 298.15, p.A, p.B, p.bnacl, p.bnacl_ion);
    geochem::dh_hkf81(s.r, p);
    EXPECT_EQ(p.summ, 0.0);
    EXPECT_EQ(p.gamp(H2O), 1.0);
    for (i64 i = 1; i <= p.n.npri + 1; ++i) EXPECT_TRUE(std::isfinite(p.glogp(i)));
    for (i64 k = 1; k <= p.n.naqx; ++k) EXPECT_TRUE(std::isfinite(p.glogc(k)));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// With MOPR(21) set, assign evaluates the Pitzer parameters at the block
// temperature and dh_hkf81 hands the solution to the Pitzer model: NaCl at
// 6 mol/kg with the Pitzer-Mayorga Na-Cl parameters (beta0 0.0765, beta1
// 0.2664, C-phi 0.00127, A-phi 0.3915) against Robinson and Stokes (gamma+-
// 0.986, osmotic coefficient 1.2706; the Debye-Hueckel model gives 1.244);
// CO2(aq) without Pitzer parameters is ideal, not salted out; the electron
// stays ideal.
TEST(DhHkf81, HandsOverToThePitzerModel) {
    using namespace testsys;
    kx::Run r;
    build(r);
    auto& d = r.chin;
    d.names(chem_input::NAMES_AQ + 10) = "e-";
    d.ichemcons.naqx() = 5;   // an electron as a fifth "complex" of no reaction
    chem_input::set_species_constants(r, 10, 0.0, -1.0);
    d.ichemcons.ne() = 10;
    r.drv.mop_react.mopr[21] = 1;
    geochem::pitz_index(r);
    d.ptzpara_ft.resize(chem_input::MAX_PITZ, 68);
    d.aphi0.resize(6);
    d.aphi0(2) = 0.3915;
    for (auto* a : {&d.ptzidex2.cc, &d.ptzidex2.aa}) a->resize(chem_input::MAX_PITZ, 2);
    for (auto* a : {&d.ptzidex2.cca, &d.ptzidex2.caa, &d.ptzidex2.nca}) a->resize(chem_input::MAX_PITZ, 3);
    const auto& x = d.ptzindex1;
    auto pos = [](const Arr<i64>& list, i64 n, i64 j) {
        for (i64 k = 1; k <= n; ++k)
            if (list(k) == j) return k;
        return i64{0};
    };
    const i64 p = x.pair_ca(pos(x.cat, x.ncat, NA), pos(x.ani, x.nani, CL));
    ASSERT_GT(p, 0);
    d.ptzpara_ft(p, chem_input::PTZ_BETA0) = 0.0765;
    d.ptzpara_ft(p, chem_input::PTZ_BETA1) = 0.2664;
    d.ptzpara_ft(p, chem_input::PTZ_CPHI) = 0.00127;
    d.ptzpara_ft(p, chem_input::PTZ_ALPHA1) = 2.0;

    geochem::Workspace w = solution(r, 6.0, 6.0, 1e-12, 1e-12);
    w.cs(5) = 1e-12;
    geochem::assign(r, w, 1.0);
    geochem::dh_hkf81(r, w);
    EXPECT_NEAR(w.ionstr, 6.0, 1e-9);
    EXPECT_NEAR(std::sqrt(w.gamp(NA) * w.gamp(CL)) / 0.986, 1.0, 0.01);
    EXPECT_NEAR(-55.50929781 * std::log(w.gamp(H2O)) / 12.0 / 1.2706, 1.0, 0.01);
    EXPECT_NEAR(w.gamc(CO2AQ), 1.0, 1e-12);
    EXPECT_EQ(w.gamc(5), 1.0);
    EXPECT_EQ(w.glogc(5), 0.0);
}

}  // namespace
}  // namespace kx
