// Mineral rate laws of one mineral: closed-form transition-state rates with
// Arrhenius temperature dependence, the regimes and switches of the law, and
// the derivative factor against differences in ln(Omega).
#include <gtest/gtest.h>

#include <cmath>

#include "geochem/rate_laws.hpp"

using namespace kx;
using namespace kx::geochem;

namespace {

// Both directions share one rate constant and one activation energy, so cases that differ only in
// Omega expect the same k on either side of the window. Fields not set here keep the defaults of
// KinLaw, and each test changes only the ones it needs.
KinLaw calcite() {
    KinLaw p;
    p.k25 = 1.5e-6;
    p.ea = 23.5;
    p.k25p = 1.5e-6;
    p.eap = 23.5;
    return p;
}

}  // namespace

TEST(RateLaw, TransitionStateRateWithArrheniusAtTwoTemperatures) {
    const KinLaw p = calcite();
    for (double tc : {25.0, 75.0}) {
        const double tk = tc + 273.15;
        // Written out here rather than through arrhenius_f, so the two are checked against each
        // other. At 25 C the exponent is 0 and k stays 1.5e-6; at 75 C it is about 1.36, which
        // gives k of about 5.85e-6.
        const double k = 1.5e-6 * std::exp(-23.5 / 0.0083144 * (1.0 / tk - 1.0 / 298.15));
        const double area = 12.0;
        // Dissolution is positive: Omega = 0.3 leaves a driving force of 0.7. The next call, at
        // Omega = 3, must give the negative rate -2 k area.
        const KinRate d = mineral_rate(p, 0.3, 0.3, 1.0, tk, arrhenius_f(tk), 1e-7, area, 1.8, 0, 0);
        EXPECT_NEAR(d.rate, k * area * (1.0 - 0.3), 1e-12 * k * area) << tc;
        const KinRate q = mineral_rate(p, 3.0, 3.0, 1.0, tk, arrhenius_f(tk), 1e-7, area, 1.8, 0, 0);
        EXPECT_NEAR(q.rate, -k * area * (3.0 - 1.0), 1e-12 * k * area) << tc;
    }
}

TEST(RateLaw, RegimesAndSwitches) {
    const double tk = 323.15, f = arrhenius_f(tk);
    // f already contains the division by the gas constant, so only the activation energy
    // multiplies it.
    const double kt = 1.5e-6 * std::exp(-23.5 * f);
    struct Case {
        const char* what;
        KinLaw p;
        // omega sets the size of the rate, omega_d its direction, and omega_c is the upper edge of
        // the window 1 to omega_c in which nothing reacts. ah is the H+ activity, and expect is
        // the rate for an area of 1.
        double omega, omega_d, omega_c, ah, expect;
    };
    KinLaw noea = calcite();
    noea.ea = 0.0;
    KinLaw afac = calcite();
    // At 323.15 K the exponent is -1 + 0.6463 + 0.1547 = -0.199, a factor of about 0.63.
    afac.a = -1.0; afac.b = 0.002; afac.c = 50.0;
    KinLaw powers = calcite();
    powers.theta = 0.5; powers.eta = 2.0;
    KinLaw expo = calcite();
    // In this law eta is the coefficient in the exponent and theta the power of the logarithm: 1.5
    // * 1.386^2 = 2.88, so the rate is about 0.944 kt.
    expo.law = 2; expo.eta = 1.5; expo.theta = 2.0;
    KinLaw k5 = calcite();
    k5.pflag = 5;
    KinLaw twin = calcite();
    twin.twin = true;
    KinLaw diss_only = calcite();
    diss_only.dispre = 1;
    KinLaw prec_only = calcite();
    prec_only.dispre = 2;
    KinLaw ph = calcite();
    // Above ah1 the factor is (ah/ah1)^s1, here 10^0.5 for 1e-4; below ah2 it is (ah2/ah)^s2, here
    // 100^0.3 for 1e-11. Between the two bounds it is 1.
    ph.dflag = 1; ph.ah1 = 1e-5; ph.ah2 = 1e-9; ph.s1 = 0.5; ph.s2 = 0.3;
    KinLaw alt = calcite();
    alt.irtlaw = 1; alt.thetap = 0.5;
    // Precipitation is driven by the distance from the window's edge, not from 1: Omega = 5 with
    // omega_c = 2 gives 3 kt. In the last row 1.5 - 2 would be negative and turn precipitation
    // into dissolution, so the rate must stop at 0.
    const Case cases[] = {
        {"Omega = Omega_c = 1: no reaction", calcite(), 1.0, 1.0, 1.0, 1e-7, 0.0},
        {"inside the window", calcite(), 2.0, 2.0, 3.0, 1e-7, 0.0},
        {"Ea = 0 leaves the temperature factor out", noea, 0.5, 0.5, 1.0, 1e-7, 1.5e-6 * 0.5},
        {"a != 0 multiplies by 10^(a+bT+c/T)", afac, 0.5, 0.5, 1.0, 1e-7,
         kt * std::pow(10.0, -1.0 + 0.002 * tk + 50.0 / tk) * 0.5},
        {"powers theta and eta", powers, 0.25, 0.25, 1.0, 1e-7, kt * std::pow(1.0 - 0.5, 2.0)},
        {"exponential law", expo, 0.25, 0.25, 1.0, 1e-7,
         kt * (1.0 - std::exp(-1.5 * std::pow(std::log(4.0), 2.0)))},
        {"precipitation above the window", calcite(), 5.0, 5.0, 2.0, 1e-7, -kt * 3.0},
        {"precipitation constant from the dissolution constant", k5, 2.0, 2.0, 1.0, 1e-7,
         -kt / std::pow(10.0, 1.8) * 1.0},
        {"an equilibrium twin never precipitates", twin, 2.0, 2.0, 1.0, 1e-7, 0.0},
        {"dissolution-only mineral does not precipitate", diss_only, 2.0, 2.0, 1.0, 1e-7, 0.0},
        {"precipitation-only mineral does not dissolve", prec_only, 0.5, 0.5, 1.0, 1e-7, 0.0},
        {"acid branch of the pH factor", ph, 0.5, 0.5, 1.0, 1e-4, kt * 0.5 * std::pow(10.0, 0.5)},
        {"basic branch of the pH factor", ph, 0.5, 0.5, 1.0, 1e-11, kt * 0.5 * std::pow(100.0, 0.3)},
        {"between the pH bounds", ph, 0.5, 0.5, 1.0, 1e-7, kt * 0.5},
        {"alternative precipitation law", alt, 4.0, 4.0, 1.0, 1e-7, -kt * (2.0 - 1.0 / 4.0)},
        // a damped rate Omega below the window while the direction says precipitate
        {"damped Omega below the window", calcite(), 1.5, 3.0, 2.0, 1e-7, 0.0},
    };
    for (const Case& c : cases) {
        const KinRate q = mineral_rate(c.p, c.omega, c.omega_d, c.omega_c, tk, f, c.ah, 1.0, 1.8, 0, 0);
        // The tolerance scales with kt instead of the expected rate, which is 0 in several rows.
        EXPECT_NEAR(q.rate, c.expect, 1e-12 * std::abs(kt)) << c.what;
        EXPECT_TRUE(std::isfinite(omega_factor(c.p, q, c.omega, c.omega_c))) << c.what;
    }
}

TEST(RateLaw, DerivativeFactorIsTheSlopeInLnOmega) {
    const double tk = 298.15;
    KinLaw l1 = calcite();
    // The exponents all differ from 1 and from each other, so a dropped one, or a dissolution
    // exponent used for precipitation, shows in the slope.
    l1.theta = 0.7; l1.eta = 1.6; l1.thetap = 1.3; l1.etap = 2.2;
    KinLaw l2 = l1;
    l2.law = 2;
    KinLaw alt = calcite();
    alt.irtlaw = 1; alt.thetap = 0.8;
    const KinLaw laws[] = {l1, l2, alt};
    for (const KinLaw& p : laws)
        for (double omega : {0.2, 0.9, 1.7, 6.0}) {
            const double oc = 1.2, h = 1e-6;
            const KinRate q = mineral_rate(p, omega, omega, oc, tk, 0.0, 1e-7, 1.0, 0.0, 0, 0);
            if (omega >= 1.0 && omega <= oc) continue;
            if (p.irtlaw == 1 && omega < 1.0) continue;
            // Only the Omega of the rate is shifted; the one that sets the direction stays, so
            // both sides of the difference use the same branch. Multiplying by exp(h) is a step of
            // h in ln(Omega).
            const double up = mineral_rate(p, omega * std::exp(h), omega, oc, tk, 0.0, 1e-7, 1.0, 0.0, 0, 0).rate;
            const double dn = mineral_rate(p, omega * std::exp(-h), omega, oc, tk, 0.0, 1e-7, 1.0, 0.0, 0, 0).rate;
            const double slope = (up - dn) / (2 * h);
            // The factor carries the opposite sign of the slope: for a plain rate k (1 - Omega)
            // the slope in ln(Omega) is -k Omega, so the factor is Omega.
            EXPECT_NEAR(-q.k * omega_factor(p, q, omega, oc), slope, 1e-6 * std::abs(slope) + 1e-18)
                << p.law << " " << p.irtlaw << " " << omega;
        }
}
