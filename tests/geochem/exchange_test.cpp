// Cation exchange on one site: closed forms of the site balance, the total
// site concentration of each saturation model, derivatives and input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

#include "chem_input/db_storage.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"
#include "geochem/exchange.hpp"

using namespace kx;
using namespace kx::geochem;

namespace {

// Root of f on [a, b] by bisection (f changes sign there).
double bisect(const std::function<double(double)>& f, double a, double b) {
    double fa = f(a);
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        const double fm = f(m);
        if ((fm < 0) == (fa < 0)) { a = m; fa = fm; } else b = m;
    }
    return 0.5 * (a + b);
}

// Exchanged species k is the cation of primary k, with selectivity sel[k] on
// site 1; the reference is species 1. One more primary (an anion) follows.
std::unique_ptr<kx::Run> system(std::vector<double> charges, std::vector<double> sel, i64 conv) {
    auto r = std::make_unique<kx::Run>();
    chem_input::size_db_tables(r->chin);
    const i64 nex = static_cast<i64>(charges.size());
    r->chin.solute11(1) = nex + 1;
    r->chin.ichemcons.nexc() = nex;
    r->chin.ichemcons.nexref() = 1;
    r->chin.ichemcons.nexconv() = conv;
    r->chs.multixsite1 = 1;
    r->chs.exchange_sl = 1;
    for (i64 k = 1; k <= nex; ++k) {
        r->chin.chemcons.z(k) = charges[static_cast<std::size_t>(k - 1)];
        r->chin.chemcons.valence_ratio(k) = charges[static_cast<std::size_t>(k - 1)] / charges[0];
        r->chs.iexchnode(k) = k;
        r->chs.multixsite3(1, k) = sel[static_cast<std::size_t>(k - 1)];
    }
    r->chin.chemcons.z(nex + 1) = -1.0;
    return r;
}

ExchangeBlock block() {
    ExchangeBlock b;
    b.phi = 0.2;
    b.sl = 1.0;
    b.phisl = 0.2;
    b.se = 1.0;
    b.cap = 5.0;
    b.solid = 0.01;   // E = 0.05, C_T = 0.25 with model 1
    return b;
}

Arr<double> vec(std::initializer_list<double> v) {
    Arr<double> a(static_cast<i64>(v.size()));
    i64 i = 0;
    for (double x : v) a(++i) = x;
    return a;
}

// Na+ (reference) and Ca+2 with a selectivity of 0.6 for Ca on one site.
Arr<double> na_ca(i64 conv, double& ct) {
    auto r = system({1.0, 2.0}, {1.0, 0.6}, conv);
    Arr<double> x(2);
    cx_ct(*r, x, vec({0.8, 0.4, 0.8}), vec({0.01, 0.002, 0.014}), block(), 1, ct);
    return x;
}

}  // namespace

TEST(Exchange, BinaryNaCaGainesThomasMatchesQuadratic) {
    double ct = 0.0;
    const Arr<double> x = na_ca(1, ct);
    EXPECT_DOUBLE_EQ(ct, 0.05 / 0.2);
    // Gaines-Thomas: beta_Ca / beta_Na^2 = K^-2 a_Ca / a_Na^2 with beta_Na + beta_Ca = 1.
    const double kgt = std::pow(0.6, -2.0) * (0.4 * 0.002) / std::pow(0.8 * 0.01, 2);
    const double bna = bisect([&](double b) { return kgt * b * b + b - 1.0; }, 0.0, 1.0);
    EXPECT_NEAR(x(1), ct * bna, 1e-12);
    EXPECT_NEAR(x(2), ct * (1.0 - bna) / 2.0, 1e-12);
    EXPECT_NEAR(x(1) + 2.0 * x(2), ct, 1e-12);   // equivalents fill the site
}

TEST(Exchange, GaponFractions) {
    double ct = 0.0;
    const Arr<double> x = na_ca(3, ct);
    const double t2 = std::sqrt(0.4 * 0.002) / (0.8 * 0.01) / 0.6;
    EXPECT_NEAR(x(1), ct / (1.0 + t2), 1e-14);
    EXPECT_NEAR(x(2), ct * t2 / (1.0 + t2) / 2.0, 1e-14);
}

TEST(Exchange, ConventionsAndValenceMixes) {
    struct Case {
        const char* what;
        std::vector<double> z;
        i64 conv;
    };
    const Case cases[] = {
        {"monovalent only, Gaines-Thomas", {1.0, 1.0, 1.0}, 1},
        {"mono and divalent, Vanselow", {1.0, 2.0}, 2},
        {"charges 1, 2 and 3 through the cubic", {1.0, 2.0, 3.0}, 1},
        {"charges 1, 2 and 3, Vanselow", {1.0, 2.0, 3.0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const i64 nex = static_cast<i64>(c.z.size());
        std::vector<double> sel;
        for (i64 k = 1; k <= nex; ++k) sel.push_back(k == 1 ? 1.0 : 0.5 + 0.3 * static_cast<double>(k));
        auto r = system(c.z, sel, c.conv);
        Arr<double> gam(nex + 1, 0.7), conc(nex + 1), x(nex);
        for (i64 k = 1; k <= nex + 1; ++k) conc(k) = 1e-3 * static_cast<double>(k);
        double ct = 0.0;
        cx_ct(*r, x, gam, conc, block(), 1, ct);
        // Independent balance: T_k x^v_k summed over species equals 1.
        const double ar = 0.7 * conc(1);
        auto zk = [&](i64 k) { return c.z[static_cast<std::size_t>(k - 1)]; };
        auto t = [&](i64 k) {
            return std::pow(sel[static_cast<std::size_t>(k - 1)], -zk(k)) * 0.7 * conc(k) * std::pow(ar, -zk(k));
        };
        const double xr = bisect([&](double xx) {
            double s = -1.0;
            for (i64 k = 1; k <= nex; ++k) s += t(k) * std::pow(xx, zk(k));
            return s;
        }, 0.0, 1.0);
        double zbeta = 0.0;
        for (i64 k = 1; k <= nex; ++k) zbeta += zk(k) * t(k) * std::pow(xr, zk(k));
        double charge = 0.0;
        for (i64 k = 1; k <= nex; ++k) {
            const double beta = t(k) * std::pow(xr, zk(k));
            // Gaines-Thomas: beta is the equivalent fraction; Vanselow: the mole fraction.
            const double expect = c.conv == 2 ? ct * beta / zbeta : ct * beta / zk(k);
            EXPECT_NEAR(x(k), expect, 2e-4 * expect) << k;   // the cubic stops at a relative step of 1e-4
            charge += x(k) * zk(k);
        }
        EXPECT_NEAR(charge, ct, 2e-4 * ct);   // the exchanger's charge is its capacity
    }
}

// Na+ (reference), K+ and Ca+2 on one Vanselow site, checked against the
// mass-action law written on mole fractions and solved here by bisection:
// N_K / N_Na = a_K / (K_K a_Na), N_Ca / N_Na^2 = a_Ca / (K_Ca^2 a_Na^2).
TEST(Exchange, VanselowSiteHoldsItsCapacityWithMixedCharges) {
    const double kk = 0.2, kca = 0.4;
    auto r = system({1.0, 1.0, 2.0}, {1.0, kk, kca}, 2);
    const Arr<double> gam = vec({0.78, 0.77, 0.36, 0.77});
    const Arr<double> conc = vec({0.02, 1e-3, 5e-3, 0.032});
    const double ana = 0.78 * 0.02, ak = 0.77 * 1e-3, aca = 0.36 * 5e-3;
    Arr<double> x(3);
    double ct = 0.0;
    cx_ct(*r, x, gam, conc, block(), 1, ct);
    ASSERT_DOUBLE_EQ(ct, 0.25);
    const double rk = ak / (kk * ana), rca = aca / (kca * kca * ana * ana);
    const double nna = bisect([&](double n) { return n + rk * n + rca * n * n - 1.0; }, 0.0, 1.0);
    const double frac[] = {nna, rk * nna, rca * nna * nna};
    const double z[] = {1.0, 1.0, 2.0};
    double zn = 0.0;
    for (int k = 0; k < 3; ++k) zn += z[k] * frac[k];
    ASSERT_GT(zn, 1.3);   // enough Ca that counting moles as equivalents would overfill the site
    double moles = x(1) + x(2) + x(3);
    for (i64 k = 1; k <= 3; ++k) {
        EXPECT_NEAR(x(k), ct * frac[k - 1] / zn, 1e-12 * ct) << k;
        EXPECT_NEAR(x(k) / moles, frac[k - 1], 1e-12) << k;   // beta stays the mole fraction
    }
    EXPECT_NEAR(x(1) + x(2) + 2.0 * x(3), ct, 1e-14);
}

TEST(Exchange, SiteConcentrationOfEachSaturationModel) {
    struct Case {
        i64 model;
        double sl, se, expect;
    };
    // E = 0.05, porosity 0.2
    const Case cases[] = {
        {1, 0.5, 0.4, 0.05 / 0.1},        // divided by phi S_l
        {2, 0.5, 0.4, 0.05 * 0.4 / 0.1},  // wetted part
        {2, 1.0, 1.0, 0.05 / 0.2},        // saturated: S_l > S_e fails, E / phi
        {2, 0.5, 0.0, 0.05 / 0.2},        // nothing wetted
    };
    for (const Case& c : cases) {
        auto r = system({1.0}, {1.0}, 1);
        r->chs.exchange_sl = c.model;
        ExchangeBlock b = block();
        b.sl = c.sl;
        b.phisl = b.phi * c.sl;
        b.se = c.se;
        EXPECT_DOUBLE_EQ(exchange_ct(*r, b), c.expect) << c.model << " " << c.sl;
    }
}

TEST(Exchange, DerivativesMatchCentralDifferences) {
    for (i64 conv : {1, 2, 3}) {
        SCOPED_TRACE(conv);
        auto r = system({1.0, 2.0}, {1.0, 0.6}, conv);
        // aqueous list: 1 Na+, 2 Ca+2, 3 Cl- (not exchanged)
        Arr<double> gam = vec({0.8, 0.4, 0.8});
        Arr<double> conc = vec({0.01, 0.002, 0.014});
        Arr<double> cp = conc;
        Arr<double> x(2), xw(2), xp(2), xm(2);
        Arr2<double> dx(2, 3);
        double ct = 0.0;
        cx_ct(*r, x, gam, conc, block(), 1, ct);
        dcx_dcp(*r, dx, x, conc, gam, cp, block(), 1, ct, xw);
        for (i64 j = 1; j <= 3; ++j) {
            EXPECT_EQ(cp(j), conc(j));
            Arr<double> c2 = conc;
            const double h = 1e-5 * conc(j);
            c2(j) = conc(j) + h;
            cx_ct(*r, xp, gam, c2, block(), 1, ct);
            c2(j) = conc(j) - h;
            cx_ct(*r, xm, gam, c2, block(), 1, ct);
            for (i64 k = 1; k <= 2; ++k) {
                const double ref = (xp(k) - xm(k)) / (2 * h);
                if (j == 3) EXPECT_EQ(dx(k, j), 0.0);
                else EXPECT_NEAR(dx(k, j), ref, 1e-5 * std::abs(ref)) << k << "," << j;
            }
        }
    }
}

TEST(Exchange, BadSystemsStopTheRun) {
    std::ostringstream screen;
    Arr<double> gam = vec({1.0, 1.0, 1.0}), conc = vec({0.01, 0.01, 0.01}), x(2);
    double ct = 0.0;
    auto r = system({1.0, 2.0}, {0.9, 1.0}, 1);   // reference selectivity not 1
    r->screen = &screen;
    EXPECT_THROW(cx_ct(*r, x, gam, conc, block(), 1, ct), RunStop);
    r = system({1.0, 0.0}, {1.0, 1.0}, 1);
    r->screen = &screen;
    try {
        cx_ct(*r, x, gam, conc, block(), 1, ct);
        FAIL();
    } catch (const RunStop& s) {
        EXPECT_STREQ(s.what(), "  error: check charge of exchangeable cations");
    }
}

TEST(Exchange, CubicRoots) {
    kx::Run r;
    // (x - 0.5)(x - 2)(x + 3) = x^3 + 0.5 x^2 - 6.5 x + 3
    const CubicRoots x = cubic(r, 0.5, -6.5, 3.0);
    EXPECT_NEAR(x.x1, 0.5, 1e-4);   // from 1.0 the iteration falls to 0.5
    EXPECT_NEAR(x.x2, 0.5, 1e-4);
    // One real root: (x - 0.25)(x^2 + x + 1) = x^3 + 0.75 x^2 + 0.75 x - 0.25
    const CubicRoots y = cubic(r, 0.75, 0.75, -0.25);
    EXPECT_NEAR(y.x1, 0.25, 1e-4);
    EXPECT_NEAR(y.x3, -(0.75 + y.x1 + y.x2), 0.0);
}
