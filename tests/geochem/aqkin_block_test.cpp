// Aqueous kinetic reactions of one block: rates and sources of hand-filled
// reactions against their formulas, the term lists, the water-saturation
// multiplier, and the guard against using up the first species.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "chem_input/db_storage.hpp"
#include "chem_setup/storage.hpp"
#include "common/run.hpp"
#include "geochem/aqkin_rates.hpp"
#include "geochem/rate_laws.hpp"
#include "geochem/workspace.hpp"

using namespace kx;
using namespace kx::geochem;

namespace {

// Primaries 1 h2o, 2 a, 3 b, 4 c. Reactions are added by the tests.
struct Aq {
    std::unique_ptr<kx::Run> run = std::make_unique<kx::Run>();
    kx::Run& r = *run;
    chem_setup::Storage& c = r.chs;
    Workspace w;

    Aq() {
        chem_input::size_db_tables(r.chin);
        r.chin.solute11(1) = 4; r.chin.solute11(2) = 4;
        r.chin.ichemcons.nh2o() = 1;
        c.aqkin16(1) = 1;
        r.drv.dtdm.deltex = 1e-3;   // short enough that no species runs out
    }
    // reaction p: species (primary, nu), affinity code, log K, theta
    void reaction(i64 p, std::initializer_list<std::pair<i64, double>> sp, i64 code = 0, double logk = 0.0,
                  double theta = 1.0) {
        c.aqkin2 = std::max(c.aqkin2, p);
        i64 i = 0;
        for (auto [j, nu] : sp) {
            ++i;
            c.aqkin6.primary(p, i) = j;
            c.aqkin6.nu(p, i) = nu;
            c.aqkin5.nu(p, i) = nu;
            c.aqkin5.name(p, i) = std::string(1, static_cast<char>('a' + j - 2));
        }
        c.aqkin5.ncomp(p) = i;
        c.aqkin3.affinity_form(p) = code;
        c.aqkin3.logk(p) = logk;
        c.aqkin3.theta(p) = theta;
    }
    // mechanism m of reaction p with rate constant k
    void mechanism(i64 p, i64 m, double k) {
        c.aqkin22(p) = std::max(c.aqkin22(p), m);
        c.aqkin3.k(p, m) = k;
    }
    // a term (species k, type, constant) appended to list l of (p, m)
    void term(i64 p, i64 m, i64 l, i64 k, i64 type, double constant) {
        auto& list = c.aqkin_list(l);
        const i64 t = ++list.n(p, m);
        list.type(p, m, t) = type;
        list.constant(p, m, t) = constant;
        c.aqkin33(p, m, t, l) = k;
    }
    void evaluate() {
        size_workspace(w, r);
        w.cp(1) = 1.0; w.cp(2) = 2e-3; w.cp(3) = 5e-4; w.cp(4) = 1e-2;
        w.gamp(1) = 1.0; w.gamp(2) = 0.8; w.gamp(3) = 0.7; w.gamp(4) = 0.9;
        w.U2(2) = 3e-3; w.U2(3) = 6e-4; w.U2(4) = 1.1e-2;
        w.Xh2o = 0.9;
        w.sl = 0.6;
        w.tc = 40.0;
        w.tk = 313.15;
        w.f_t = arrhenius_f(w.tk);
        cr_cp_rx(r, w);
    }
};

const double ACT_A = 2e-3 * 0.8, ACT_B = 5e-4 * 0.7;

}  // namespace

TEST(AqkinBlock, RateOfEachAffinityCodeAndItsSources) {
    // a -> b with log K 0.5: L = log10(a_b / a_a) - 0.5
    const double l = std::log10(ACT_B / ACT_A) - 0.5;
    for (i64 code : {0, 1, 2, 3, 4}) {
        Aq t;
        t.reaction(1, {{2, -1.0}, {3, 1.0}}, code, 0.5, 0.8);
        t.mechanism(1, 1, 3e-7);
        t.term(1, 1, 1, 2, 1, 1.0);   // times the activity of a
        t.evaluate();
        const double rate = aqkin_affinity(code, l, 0.8) * 3e-7 * ACT_A;
        EXPECT_NEAR(t.w.aq_src(2), -0.9 * rate, 1e-12 * std::abs(rate)) << code;
        EXPECT_NEAR(t.w.aq_src(3), 0.9 * rate, 1e-12 * std::abs(rate)) << code;
        EXPECT_EQ(t.w.aq_src(4), 0.0);
    }
}

TEST(AqkinBlock, MechanismTermsAndTemperatureForms) {
    struct Case {
        const char* what;
        std::function<void(Aq&)> set;
        double expect;   // rate of reaction 1
    };
    const double f = arrhenius_f(313.15);
    const Case cases[] = {
        {"product terms by type", [](Aq& t) {
             t.term(1, 1, 1, 2, 2, 2.0);   // molality of a squared
             t.term(1, 1, 1, 3, 3, 0.5);   // total of b, square root
         }, 1e-3 * 4e-6 * std::sqrt(6e-4)},
        {"Monod and inhibition", [](Aq& t) {
             t.term(1, 1, 2, 2, 1, 1e-3);
             t.term(1, 1, 3, 4, 2, 5e-3);
         }, 1e-3 * ACT_A / (1e-3 + ACT_A) * 5e-3 / (5e-3 + 1e-2)},
        {"two competitive lists", [](Aq& t) {
             t.c.aqkin14.n(1, 1) = -1;
             t.term(1, 1, 4, 2, 2, 1e-3);
             t.term(1, 1, 4, 3, 1, 2e-3);
             t.term(1, 1, 5, 4, 3, 4e-3);
         }, 1e-3 * (2.0 / (1.0 + 2.0 + ACT_B / 2e-3)) * ((1.1e-2 / 4e-3) / (1.0 + 1.1e-2 / 4e-3))},
        {"empty competitive lists multiply by 1", [](Aq& t) { t.c.aqkin14.n(1, 1) = -1; }, 1e-3},
        {"Arrhenius constant", [](Aq& t) {
             t.c.aqkin3.k(1, 1) = -1.0;
             t.c.aqkin4(1, 1, 1) = 2e-4;
             t.c.aqkin4(1, 1, 2) = 40.0;
         }, 2e-4 * std::exp(-40.0 * f)},
        {"cardinal temperature, inside", [](Aq& t) {
             t.c.aqkin3.k(1, 1) = -2.0;
             t.c.aqkin4(1, 1, 1) = 2e-4;
             t.c.aqkin4(1, 1, 2) = 60.0;
             t.c.aqkin4(1, 1, 3) = 10.0;
             t.c.aqkin4(1, 1, 4) = 40.0;   // the block is at its optimum
         }, 2e-4},
        {"cardinal temperature, above the maximum", [](Aq& t) {
             t.c.aqkin3.k(1, 1) = -2.0;
             t.c.aqkin4(1, 1, 1) = 2e-4;
             t.c.aqkin4(1, 1, 2) = 35.0;
             t.c.aqkin4(1, 1, 3) = 10.0;
             t.c.aqkin4(1, 1, 4) = 30.0;
         }, 0.0},
    };
    for (const Case& c : cases) {
        Aq t;
        t.reaction(1, {{2, -1.0}, {3, 1.0}});
        t.mechanism(1, 1, 1e-3);
        c.set(t);
        t.evaluate();
        EXPECT_NEAR(t.w.aq_rate(1), c.expect, 1e-12 * std::abs(c.expect) + 1e-30) << c.what;
    }
}

TEST(AqkinBlock, OptionThreeDropsSaturationTermsWhileTheFactorIsNotPositive) {
    for (double logk : {-5.0, 5.0}) {   // F < 0 and F > 0 with code 1
        Aq t;
        t.reaction(1, {{2, -1.0}, {3, 1.0}}, 1, logk);
        t.c.aqkin21(1) = 3;
        t.mechanism(1, 1, 1e-3);
        t.term(1, 1, 2, 2, 1, 1e-3);
        t.evaluate();
        const double fa = aqkin_affinity(1, std::log10(ACT_B / ACT_A) - logk, 1.0);
        const double monod = fa > 0.0 ? ACT_A / (1e-3 + ACT_A) : 1.0;
        EXPECT_NEAR(t.w.aq_rate(1), fa * 1e-3 * monod, 1e-12 * std::abs(fa * 1e-3)) << logk;
    }
}

TEST(AqkinBlock, LiquidSaturationMultipliesFromTheAdsorbedIronOn) {
    for (i64 at : {1, 2, 3}) {
        Aq t;
        t.reaction(1, {{2, -1.0}, {3, 1.0}, {4, 2.0}});
        t.c.aqkin5.name(1, at) = "fe(ads)";
        t.mechanism(1, 1, 1e-8);
        t.evaluate();
        const double r = 0.9 * 1e-8;
        EXPECT_DOUBLE_EQ(t.w.aq_src(2), -r * (at <= 1 ? 0.6 : 1.0)) << at;
        EXPECT_DOUBLE_EQ(t.w.aq_src(3), r * (at <= 2 ? 0.6 : 1.0)) << at;
        EXPECT_DOUBLE_EQ(t.w.aq_src(4), 2.0 * r * 0.6) << at;
    }
}

TEST(AqkinBlock, FirstSpeciesIsNeverUsedUpWithinTheStep) {
    const double dt = 100.0, ca = 2e-3;
    {
        // Two reactions consume a as their first species; each alone would
        // leave it positive, together they would not: the total is bounded.
        Aq t;
        t.reaction(1, {{2, -1.0}, {3, 1.0}});
        t.mechanism(1, 1, 1.5e-5);   // uses 1.35e-3 of a's 2e-3 within the step
        t.reaction(2, {{2, -1.0}, {4, 1.0}});
        t.mechanism(2, 1, 1.5e-5);
        t.r.drv.dtdm.deltex = dt;
        t.evaluate();
        EXPECT_NEAR(t.w.aq_rate(1), 1.5e-5, 1e-20);
        EXPECT_NEAR(ca + dt * t.w.aq_src(2), 1e-30 * dt, 1e-18);   // a keeps a positive remainder
        EXPECT_NEAR(t.w.aq_src(4), 0.9 * t.w.aq_rate(2), 1e-20);  // c follows the reduced rate
        EXPECT_NEAR(t.w.aq_rate(2), (ca / dt - 0.9 * 1.5e-5) / 0.9, 1e-15);
    }
    {
        // a used up by a reaction in which it is not the first species; a later
        // reaction that produces a keeps its rate and direction.
        Aq t;
        t.reaction(1, {{4, 1.0}, {2, -1.0}});
        t.mechanism(1, 1, 5e-5);
        t.reaction(2, {{2, 1.0}, {3, -1.0}});
        t.mechanism(2, 1, 1e-9);
        t.r.drv.dtdm.deltex = dt;
        t.evaluate();
        EXPECT_NEAR(t.w.aq_rate(2), 1e-9, 1e-24);
        EXPECT_NEAR(t.w.aq_src(2), 0.9 * (1e-9 - 5e-5), 1e-20);
    }
}
