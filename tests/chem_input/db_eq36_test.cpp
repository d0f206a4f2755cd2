/*
 * Runs readtherm_eq36 on a small data0 fixture and checks the names, charges, weights, volumes,
 * reactions and log K fits it leaves in the run. The tests that read a database set up the species
 * with eq36_system, write the text under the file name the run holds and then call the reader.
 * Expected log K values come from the curves the fixture rows were made from. One test calls the
 * substitution and redox steps directly, and the last feeds in faulty input that must stop the
 * run.
 */
#include "chem_input/db_eq36.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "chem_input/db_eq36_stoic.hpp"
#include "chem_input/db_logk.hpp"
#include "common/messages.hpp"
#include "db_test_util.hpp"

namespace ci = kx::chem_input;
using kx::i64;

namespace {

// The five-term curves the data0 fixture rows were made from.
const std::map<std::string, std::vector<double>> kCurve = {
    {"co2aq", {-20.0, 120.0, -0.03, -4000.0, 1.0e5}}, {"o2aq", {2.0, -15.0, 0.0, 1500.0, 0.0}},
    {"co3", {10.0, -55.0, 0.02, 2000.0, -1.0e5}},     {"oh", {-4.0, 40.0, 0.0, -5000.0, 2.0e5}},
    {"caco3", {6.0, -30.0, -0.01, 1000.0, 0.0}},      {"h2o2", {1.0, -20.0, 0.0, -800.0, 0.0}},
    {"nacl", {0.0, 0.5, 0.0, -100.0, 0.0}},           {"calcite", {8.0, -40.0, -0.02, 2500.0, -5.0e4}},
    {"co2g", {3.0, -12.0, 0.0, 700.0, 0.0}},
};
// Takes degrees Celsius and shifts to kelvin as fitted() does; a key missing from kCurve throws
// instead of giving 0.
double curve(const std::string& k, double t) { return ci::logk5(kCurve.at(k), t + 273.15); }

// Must equal the element weights in the fixture, because formula weights are compared to 1e-12:
// calcite is 40.078 + 12.011 + 3 * 15.9994 = 100.0872.
constexpr double O = 15.9994, H = 1.0079, C = 12.011, CA = 40.078;

// The order of the names fixes the indices in the expected reactions: 1 is H2O, 2 H+, 3 Ca++, 6
// HCO3- and 7 O2(aq). The counts must agree with the lists.
void eq36_system(dbtest::TestRun& t) {
    auto& d = t.r->chin;
    t.set_names(0, {"H2O", "H+", "Ca++", "Cl-", "Na+", "HCO3-", "O2(aq)"});
    d.solute11(1) = 7;
    d.solute11(2) = 7;
    t.set_names(ci::NAMES_MIN, {"Calcite", "Halite"});
    d.ichemcons(3) = 2;
    t.set_names(ci::NAMES_GAS, {"CO2(g)"});
    d.ichemcons(4) = 1;
    d.thermodat(2) = "data0.tst";
}

// log K of a stored reaction at t from its fitted coefficients.
double fitted(const kx::Arr2<double>& lk, i64 row, double t) {
    const std::vector<double> c = {lk(row, 1), lk(row, 2), lk(row, 3), lk(row, 4), lk(row, 5)};
    return ci::logk5(c, t + 273.15);
}

// ix(row, 1) is the number of terms and ix(row, 1 + s) the species of coefficient stq(row, s), so
// the arrays are one column apart. The map makes comparisons independent of term order; a species
// stored twice would show only its last coefficient.
std::map<i64, double> reaction(const kx::Arr2<double>& stq, const kx::Arr2<i64>& ix, i64 row) {
    std::map<i64, double> m;
    for (i64 s = 1; s <= ix(row, 1); ++s) m[ix(row, 1 + s)] = stq(row, s);
    return m;
}

}  // namespace

TEST(ReadthermEq36, FixtureWithSubstitutionAndDissolvedOxygen) {
    dbtest::TestRun t;
    eq36_system(t);
    t.write("data0.tst", dbtest::fixture("data0.tst"));
    ci::readtherm_eq36(*t.r);
    const auto& d = t.r->chin;

    ASSERT_EQ(d.ichemcons(1), 6);
    const std::vector<std::string> cx = {"co2(aq)", "co3-2", "oh-", "caco3(aq)", "h2o2(aq)", "nacl(aq)"};
    // Complex names start at slot 46, but their charges follow directly after the primaries:
    // complex 2 is names(47) and z(7 + 2).
    for (i64 k = 1; k <= 6; ++k) EXPECT_EQ(d.names(45 + k), cx[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(d.names(7), "o2(aq)");   // set back after the read
    EXPECT_EQ(d.tempvars(1), 0.01);
    EXPECT_EQ(d.tempvars(2), 300.0);
    // Charges and molecular weights from the element compositions.
    EXPECT_DOUBLE_EQ(d.chemcons.z(3), 2.0);
    EXPECT_DOUBLE_EQ(d.chemcons2(3, 1), 4.0);
    EXPECT_DOUBLE_EQ(d.chemcons.z(7 + 2), -2.0);
    EXPECT_NEAR(d.molweight(6), H + C + 3 * O, 1e-12);
    EXPECT_NEAR(d.minprop(1, 1), CA + C + 3 * O, 1e-12);
    EXPECT_DOUBLE_EQ(d.minprop(1, 2), 36.934 * 0.001);
    EXPECT_NEAR(d.gasprop(1), C + 2 * O, 1e-12);
    // Halite has no volume line: its volume is 0, not the calcite volume before it.
    EXPECT_EQ(d.minprop(2, 2), 0.0);
    EXPECT_TRUE(t.log_has("* Caution! Zero molar volume for mineral: halite"));

    // Substituted reactions in primary species; H2O cancels out of caco3(aq).
    using M = std::map<i64, double>;
    EXPECT_EQ(reaction(d.chemnode.aq_stq, d.ichemnode.aq, 2), (M{{2, -1.0}, {6, 1.0}}));
    EXPECT_EQ(reaction(d.chemnode.aq_stq, d.ichemnode.aq, 4), (M{{3, 1.0}, {2, -1.0}, {6, 1.0}}));
    EXPECT_EQ(reaction(d.chemnode.aq_stq, d.ichemnode.aq, 5), (M{{1, 1.0}, {7, 0.5}}));
    EXPECT_EQ(reaction(d.chemnode.gas_stq, d.ichemnode.gas, 1), (M{{6, 1.0}, {2, 1.0}, {1, -1.0}}));
    EXPECT_EQ(reaction(d.chemnode.min_stq, d.ichemnode.min, 1), (M{{3, 1.0}, {6, 1.0}, {2, -1.0}}));
    // Charge and element balance of every complex.
    using F = std::map<std::string, double>;
    // In system index order, so species i is entry i - 1; a change of order in eq36_system has to
    // be repeated here.
    const std::vector<F> prim = {{{"H", 2}, {"O", 1}}, {{"H", 1}}, {{"Ca", 1}}, {{"Cl", 1}},
                                 {{"Na", 1}},          {{"H", 1}, {"C", 1}, {"O", 3}}, {{"O", 2}}};
    const std::vector<F> cxf = {{{"C", 1}, {"O", 2}}, {{"C", 1}, {"O", 3}}, {{"O", 1}, {"H", 1}},
                                {{"Ca", 1}, {"C", 1}, {"O", 3}}, {{"H", 2}, {"O", 2}}, {{"Na", 1}, {"Cl", 1}}};
    for (i64 k = 1; k <= 6; ++k) {
        double z = 0.0;
        F el;
        // For co2(aq), HCO3- + H+ - H2O gives H 1 + 1 - 2 = 0, C 1 and O 3 - 1 = 2.
        for (const auto& [i, nu] : reaction(d.chemnode.aq_stq, d.ichemnode.aq, k)) {
            z += nu * d.chemcons.z(i);
            for (const auto& [e, n] : prim[static_cast<std::size_t>(i - 1)]) el[e] += nu * n;
        }
        EXPECT_DOUBLE_EQ(z, d.chemcons.z(7 + k)) << cx[static_cast<std::size_t>(k - 1)];
        for (const auto& [e, n] : cxf[static_cast<std::size_t>(k - 1)]) EXPECT_DOUBLE_EQ(el[e], n) << cx[static_cast<std::size_t>(k - 1)] << e;
        // Catches elements the complex does not contain, such as the hydrogen of caco3(aq), which
        // must cancel to 1 - 1 = 0.
        for (const auto& [e, n] : el) {
            if (!cxf[static_cast<std::size_t>(k - 1)].count(e)) {
                EXPECT_DOUBLE_EQ(n, 0.0) << cx[static_cast<std::size_t>(k - 1)] << e;
            }
        }
    }

    // log K: a substitution adds c times the auxiliary log K; the O2 change
    // takes it off again, so h2o2(aq) keeps its data0 log K.
    for (double tc : {0.01, 25.0, 100.0, 200.0, 300.0}) {
        EXPECT_NEAR(fitted(d.chemnode.aq_logk, 1, tc), curve("co2aq", tc), 1e-3) << tc;
        EXPECT_NEAR(fitted(d.chemnode.aq_logk, 2, tc), curve("co3", tc) + curve("co2aq", tc), 1e-3) << tc;
        EXPECT_NEAR(fitted(d.chemnode.aq_logk, 3, tc), curve("oh", tc), 1e-3) << tc;
        EXPECT_NEAR(fitted(d.chemnode.aq_logk, 4, tc), curve("caco3", tc) + curve("co2aq", tc), 1e-3) << tc;
        EXPECT_NEAR(fitted(d.chemnode.aq_logk, 5, tc), curve("h2o2", tc), 1e-3) << tc;
        // The fit has to leave the 300 C point out: a marker taken as a number would distort the
        // curve, so agreement at 300 rests on extrapolation.
        EXPECT_NEAR(fitted(d.chemnode.aq_logk, 6, tc), curve("nacl", tc), 1e-3) << tc;   // No_Data at 300 C
        EXPECT_NEAR(fitted(d.chemnode.min_logk, 1, tc), curve("calcite", tc), 1e-3) << tc;
        EXPECT_NEAR(fitted(d.chemnode.gas_logk, 1, tc), curve("co2g", tc) + curve("co2aq", tc), 1e-3) << tc;
    }
    EXPECT_NEAR(d.o2(2), curve("o2aq", 25.0), 1e-4);
    EXPECT_TRUE(t.log_has("   Redox reaction for h2o2(aq) is transformed"));
    EXPECT_TRUE(t.log_has("    END READING THERMODYNAMIC EQUILIBRIUM DATA"));
}

TEST(ReadthermEq36, ListedComplexesAndPrimaryFromAuxiliary) {
    dbtest::TestRun t;
    eq36_system(t);
    auto& d = t.r->chin;
    // co3-2 as a primary species: found only among the auxiliary species.
    t.set_names(0, {"H2O", "H+", "Ca++", "Cl-", "Na+", "HCO3-", "O2(aq)", "CO3--"});
    d.solute11(1) = 8;
    // With aqxs set, NAMES_AQX says which complexes to load, so the count stays 2 where the first
    // test finds 6. Rows follow the list, OH- first.
    d.aqxs = 1;
    d.ichemcons(1) = 2;
    t.set_names(ci::NAMES_AQX, {"OH-", "CaCO3(aq)"});
    t.write("data0.tst", dbtest::fixture("data0.tst"));
    ci::readtherm_eq36(*t.r);
    EXPECT_EQ(d.ichemcons(1), 2);
    EXPECT_DOUBLE_EQ(d.chemcons.z(8), -2.0);
    EXPECT_TRUE(t.log_has("co3-2 was not found from the basis species list but read from the auxiliary species"));
    EXPECT_TRUE(t.log_has("co3-2 has been switched to primary species"));
    EXPECT_EQ(reaction(d.chemnode.aq_stq, d.ichemnode.aq, 1), (std::map<i64, double>{{1, 1.0}, {2, -1.0}}));
    EXPECT_NEAR(fitted(d.chemnode.aq_logk, 2, 25.0), curve("caco3", 25.0) + curve("co2aq", 25.0), 1e-3);
    EXPECT_DOUBLE_EQ(d.chemcons.z(8 + 1), -1.0);
}

TEST(ReadthermEq36, SubstituteAndRedoxKernels) {
    // Adjacent auxiliary components each replaced; cancelling coefficients dropped; markers propagate.
    std::vector<double> coef = {1.0, 2.0, -1.0};
    std::vector<std::string> comp = {"a", "b", "h+"};
    std::vector<double> lk = {1.0, 2.0, 500.0, 4.0};
    // Replaces a (coefficient 1) by 1 h+ and 0.5 c: h+ becomes -1 + 1 = 0 and is dropped. The log
    // K values become 1.0 + 0.5 = 1.5 and 4.0 + 1.0 = 5.0, while a 999.0 or 500.0 on either side
    // gives 500.0.
    ci::substitute(coef, comp, {1.0, 0.5}, {"h+", "c"}, "a", 1.0, lk, std::vector<double>{0.5, 999.0, 1.0, 1.0}, 4);
    EXPECT_EQ(comp, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(coef, (std::vector<double>{2.0, 0.5}));
    EXPECT_EQ(lk, (std::vector<double>{1.5, 500.0, 500.0, 5.0}));
    // Continues from the first result: the new coefficient is 2 * 2 = 4 and the log K 1.5 + 2 * 1
    // = 3.5. The incoming o2(aq) is stored as o2(g), whose coefficient the redox step then uses.
    ci::substitute(coef, comp, {2.0}, {"o2(aq)"}, "b", 2.0, lk, std::vector<double>{1.0, 1.0, 1.0, 1.0}, 4);
    EXPECT_EQ(comp, (std::vector<std::string>{"c", "o2(g)"}));
    EXPECT_EQ(coef, (std::vector<double>{0.5, 4.0}));
    EXPECT_EQ(lk, (std::vector<double>{3.5, 500.0, 500.0, 7.0}));
    // Takes off 4 times the O2 log K, 3.5 - 4 * 0.5 = 1.5. The last value, 7.0, becomes 500.0
    // because the O2 entry there is 500.0.
    ci::redox_conv(4, comp, lk, coef, std::vector<double>{0.5, 0.5, 0.5, 500.0});
    EXPECT_EQ(lk, (std::vector<double>{1.5, 500.0, 500.0, 500.0}));
}

TEST(ReadthermEq36, ErrorsNameTheirCause) {
    const std::string base = dbtest::fixture("data0.tst");
    // A case is a database text plus a tweak of the run. All of lines must have been written by
    // the time of the stop, and stop_has must occur in the exception text.
    struct Case {
        const char* what;
        std::string text;
        std::function<void(dbtest::TestRun&)> tweak;
        std::vector<std::string> lines;
        std::string stop_has;
    };
    const auto none = [](dbtest::TestRun&) {};
    std::string many = base;
    {
        std::string els;
        // The 95 distinct names X0 to X94 bring the list to 101, one above the limit of 100.
        for (int k = 0; k < 95; ++k) {
            els += 'X';
            els += std::to_string(k);
            els += "  1.0\n";
        }
        many = dbtest::replaced(many, "Na         22.98977\n", "Na         22.98977\n" + els);
    }
    const std::vector<Case> cases = {
        {"101 elements", many, none, {"  Too many elements in the database", "  Maximum allowed is: 100"}, "elements"},
        {"no O2(aq) auxiliary species", dbtest::replaced(base, "\nO2(aq)\n", "\nO3(aq)\n"), none,
         {" Cannot find O2(aq) among auxiliary basis species list in data0.tst"}, "data0.tst"},
        {"mineral whose reaction cannot be written", base,
         [](dbtest::TestRun& t) { t.set_names(ci::NAMES_MIN, {"calcite", "magnesite"}); },
         {" Mineral: magnesite", " Its reaction uses species that are neither primary nor auxiliary - stop"},
         "magnesite"},
        {"listed complex absent", base,
         [](dbtest::TestRun& t) {
             t.r->chin.aqxs = 1;
             t.r->chin.ichemcons(1) = 1;
             t.set_names(ci::NAMES_AQX, {"MgCl+"});
         },
         {"Error: The defined secondary species:    mgcl+               is not found in the database"}, "mgcl+"},
        {"gas absent", base, [](dbtest::TestRun& t) { t.set_names(ci::NAMES_GAS, {"H2S(g)"}); },
         {" Gas: h2s(g)", " Not found in database - stop"}, "h2s(g)"},
        {"unknown element", dbtest::replaced(base, "1.0000 Ca     1.0000 C", "1.0000 Zz     1.0000 C"), none,
         {"Can not find element: zz"}, "data0.tst"},
        {"no temperature limits", dbtest::replaced(base, "Temperature limits (degC)", "Temperature range"), none,
         {" Cannot find temperature limits record from data0.tst"}, "data0.tst"},
    };
    for (const auto& c : cases) {
        // A new run for each case keeps the messages of one case from satisfying the next.
        dbtest::TestRun t;
        eq36_system(t);
        c.tweak(t);
        t.write("data0.tst", c.text);
        try {
            ci::readtherm_eq36(*t.r);
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const kx::RunStop& e) {
            EXPECT_NE(std::string(e.what()).find(c.stop_has), std::string::npos) << c.what << ": " << e.what();
        }
        for (const auto& l : c.lines) EXPECT_TRUE(t.log_has(l) || t.chem_has(l)) << c.what << ": " << l;
        // The O2 name is changed during the read, so it must be put back when the reader stops
        // with an error too.
        EXPECT_EQ(t.r->chin.names(7), "o2(aq)") << c.what;
    }
}
