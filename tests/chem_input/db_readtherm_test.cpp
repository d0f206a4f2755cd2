/*
 * Checks the two readers of the thermodynamic database, readtherm_kx, which fills the reaction
 * tables, and readtherm2, which completes missing weights, volumes and diameters. A test names the
 * species it wants and sets their counts in chin, writes the fixture text, often with one piece
 * replaced, as thermok.dat, and then calls a reader on the run. The results are checked through
 * the stored tables, through curves computed from fitted coefficients, and through element and
 * charge balances; failures are checked through the stop message and the logs. Names, counts and
 * file must all be in place before the reader is called.
 */
#include "chem_input/db_readtherm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "chem_input/db_logk.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "db_test_util.hpp"

namespace ci = kx::chem_input;
using kx::i64;

namespace {

// Plummer and Busenberg (1982) expressions the fixture rows were made from.
double pb(double tk, double a, double b, double c, double d, double e) {
    // This form uses log10 T while the fitted curve uses ln T, so the two are compared by value,
    // not by coefficient. They differ in that term by a constant factor: 126.8339 log10 T is
    // 55.083 ln T, so the five fitted terms can represent the expression.
    return a + b * tk + c / tk + d * std::log10(tk) + e / (tk * tk);
}
// The four log K below are for co2(aq) + h2o = hco3- + h+, for hco3- = co3-2 + h+, for co2(g) =
// co2(aq) and for calcite = ca+2 + co3-2. The fixture writes its reactions in terms of the primary
// species, so the tests combine these by sum and difference.
double K1(double tk) { return pb(tk, -356.3094, -0.06091964, 21834.37, 126.8339, -1684915.0); }
double K2(double tk) { return pb(tk, -107.8871, -0.03252849, 5151.79, 38.92561, -563713.9); }
double KH(double tk) { return pb(tk, 108.3865, 0.01985076, -6919.53, -40.45154, 669365.0); }
double KSP(double tk) { return pb(tk, -171.9065, -0.077993, 2839.319, 71.595, 0.0); }
// Already in the five-term form that is fitted, so its fit can be held to 1e-6 instead of 0.01.
double SYN(double tk) { return -20.0 * std::log(tk) + 130.0 - 0.012 * tk - 5800.0 / tk + 2.5e5 / (tk * tk); }

// Element composition and charge of the fixture's species.
struct Formula {
    // Atoms per formula unit, keyed by element symbol; the charge is kept apart in z.
    std::map<std::string, double> el;
    double z;
};
// Keys are the normalised names as the reader stores them, ca+2 and not Ca++. A species without an
// entry makes at() throw in expect_balanced, so a new one in the fixture's reactions has to be
// added here.
const std::map<std::string, Formula> kFormula = {
    {"h2o", {{{"H", 2}, {"O", 1}}, 0}},          {"h+", {{{"H", 1}}, 1}},
    {"ca+2", {{{"Ca", 1}}, 2}},                   {"na+", {{{"Na", 1}}, 1}},
    {"cl-", {{{"Cl", 1}}, -1}},                   {"hco3-", {{{"H", 1}, {"C", 1}, {"O", 3}}, -1}},
    {"oh-", {{{"O", 1}, {"H", 1}}, -1}},          {"co2(aq)", {{{"C", 1}, {"O", 2}}, 0}},
    {"co3-2", {{{"C", 1}, {"O", 3}}, -2}},        {"cahco3+", {{{"Ca", 1}, {"H", 1}, {"C", 1}, {"O", 3}}, 1}},
    {"nacl(aq)", {{{"Na", 1}, {"Cl", 1}}, 0}},    {"calcite", {{{"Ca", 1}, {"C", 1}, {"O", 3}}, 0}},
    {"halite", {{{"Na", 1}, {"Cl", 1}}, 0}},      {"co2(g)", {{{"C", 1}, {"O", 2}}, 0}},
};

// The chemical system of the fixture: six primaries (written unnormalised),
// two minerals, one gas, complexes taken from the database.
void base_system(dbtest::TestRun& t) {
    auto& d = t.r->chin;
    // Mixed spellings on purpose: the reader has to turn Ca++ into ca+2 before it can match names
    // with the database.
    t.set_names(0, {"H2O", "h+", "Ca++", "Na+", "cl-", "HCO3-"});
    // The first count covers all primaries and the second the aqueous ones; a test that adds a
    // surface primary raises the first to 7 and leaves the second at 6.
    d.solute11(1) = 6;
    d.solute11(2) = 6;
    t.set_names(ci::NAMES_MIN, {"Calcite", "halite"});
    d.ichemcons(2) = 2;
    d.ichemcons(3) = 2;
    t.set_names(ci::NAMES_GAS, {"CO2(g)"});
    d.ichemcons(4) = 1;
    // Zero lets the reader pick the complexes itself from the database; with 1 it takes the names
    // listed from NAMES_AQX on.
    d.aqxs = 0;
}

// The readers receive only the run and no file name, and the expected messages quote thermok.dat,
// so the name here has to match both.
void load(dbtest::TestRun& t, const std::string& text) { t.write("thermok.dat", text); }

// Checks one stored reaction for element and charge balance.
void expect_balanced(const ci::DbStorage& d, const std::string& species, const kx::Arr2<double>& stq,
                     const kx::Arr2<i64>& idx, i64 row) {
    const auto& f = kFormula.at(species);
    std::map<std::string, double> el;
    double z = 0.0;
    // Column 1 of idx holds the number of components and their species numbers start in column 2,
    // while the coefficients in stq start in column 1; hence the shift by one.
    for (i64 s = 1; s <= idx(row, 1); ++s) {
        const i64 i = idx(row, 1 + s);
        ASSERT_GE(i, 1) << species;
        const auto& cf = kFormula.at(d.names(i));
        // Sums what the components supply. For co3-2 = hco3- - h+ this gives H 1 - 1 = 0, C 1, O 3
        // and charge -1 - 1 = -2.
        for (const auto& [e, n] : cf.el) el[e] += stq(row, s) * n;
        z += stq(row, s) * cf.z;
    }
    // Indexing el inserts zero for an element that no component supplied, so a missing element
    // shows up as a mismatch.
    for (const auto& [e, n] : f.el) EXPECT_DOUBLE_EQ(el[e], n) << species << " element " << e;
    // The reverse check: an element the species does not contain, such as H in co3-2, has to
    // cancel to zero.
    for (const auto& [e, n] : el)
        if (!f.el.count(e)) {
            EXPECT_DOUBLE_EQ(n, 0.0) << species << " element " << e;
        }
    EXPECT_DOUBLE_EQ(z, f.z) << species << " charge";
}

// Compares the stored curve with ref every 5 C from 0 to 300, so also between the temperatures of
// the database, where a poor fit could stray although it meets the tabulated values.
void expect_fit(const kx::Arr2<double>& lk, i64 row, const std::function<double(double)>& ref, double tol,
                const std::string& what) {
    const std::vector<double> c = {lk(row, 1), lk(row, 2), lk(row, 3), lk(row, 4), lk(row, 5)};
    for (double t = 0.0; t <= 300.0; t += 5.0)
        EXPECT_NEAR(ci::logk5(c, t + 273.15), ref(t + 273.15), tol) << what << " at " << t << " C";
}

}  // namespace

TEST(ReadthermKx, FixtureFillsTheTablesTakeAllMode) {
    dbtest::TestRun t;
    base_system(t);
    load(t, dbtest::fixture("own_format.dat"));
    ci::readtherm_kx(*t.r);
    const auto& d = t.r->chin;

    // Names normalised, complexes taken in database order, hso4- left out.
    EXPECT_EQ(d.names(3), "ca+2");
    EXPECT_EQ(d.names(541), "calcite");
    // A hard stop, because the loops below take five complexes for granted.
    ASSERT_EQ(d.ichemcons(1), 5);
    const std::vector<std::string> cx = {"oh-", "co2(aq)", "co3-2", "cahco3+", "nacl(aq)"};
    for (i64 k = 1; k <= 5; ++k) {
        // Each complex is named twice: in the list of complexes from 46 on, and in the aqueous
        // list from 271 on, where it follows the six primaries. co3-2, the third, is at 48 and at
        // 270 + 6 + 3 = 279.
        EXPECT_EQ(d.names(45 + k), cx[static_cast<std::size_t>(k - 1)]);
        EXPECT_EQ(d.names(270 + 6 + k), cx[static_cast<std::size_t>(k - 1)]);
    }
    EXPECT_EQ(d.names(271), "h2o");
    EXPECT_EQ(d.names(276), "hco3-");
    EXPECT_EQ(d.tempvars(1), 0.0);
    EXPECT_EQ(d.tempvars(2), 300.0);
    // Five coefficients per reaction is what applies when the header does not give a number;
    // HeaderVariants sets six.
    EXPECT_EQ(d.ichemcons(16), 5);

    // Species constants and derived activity terms.
    const i64 jco3 = 6 + 3, jnacl = 6 + 5;
    EXPECT_DOUBLE_EQ(d.chemcons.z(jco3), -2.0);
    // The radius follows from ion size a and charge z as 2 (a + 1.91 |z|) / (|z| + 1) for this
    // anion, here 2 * 7.82 / 3 = 5.213. The cation h+ below uses 1.81 in place of 1.91, which
    // gives 10.81.
    EXPECT_DOUBLE_EQ(d.chemcons.re(jco3), 2.0 * (4.0 + 1.91 * 2.0) / 3.0);
    EXPECT_DOUBLE_EQ(d.chemcons2(jco3, 1), 4.0);
    // The charge squared over the ion size, 4 / 4 for co3-2, times 166027. The uncharged nacl(aq)
    // gives zero.
    EXPECT_DOUBLE_EQ(d.chemcons2(jco3, 4), 166027.0 * 4.0 / 4.0);
    EXPECT_DOUBLE_EQ(d.chemcons2(jco3, 5), 0.19);
    EXPECT_DOUBLE_EQ(d.chemcons.re(jnacl), 6.0);
    EXPECT_DOUBLE_EQ(d.chemcons2(jnacl, 4), 0.0);
    EXPECT_DOUBLE_EQ(d.chemcons2(1, 4), 0.0);             // h2o: a0 = 0, no division
    EXPECT_DOUBLE_EQ(d.chemcons.re(2), 2.0 * (9.0 + 1.81) / 2.0);
    EXPECT_DOUBLE_EQ(d.molweight(3), 40.078);
    EXPECT_DOUBLE_EQ(d.molweight(6 + 2), 44.010);
    EXPECT_DOUBLE_EQ(d.molweight(jnacl), 0.0);            // 999.999 is no weight
    // iso_ind holds positions in the aqueous list: h2o is 1, and co2(aq) is the second complex
    // after six primaries, 8. With seven primaries the latter moves to 9.
    EXPECT_EQ(d.iso_ind(9), 1);
    EXPECT_EQ(d.iso_ind(1), 6 + 2);                       // co2(aq)

    // Every stored reaction conserves elements and charge.
    for (i64 k = 1; k <= 5; ++k)
        expect_balanced(d, cx[static_cast<std::size_t>(k - 1)], d.chemnode.aq_stq, d.ichemnode.aq, k);
    expect_balanced(d, "calcite", d.chemnode.min_stq, d.ichemnode.min, 1);
    expect_balanced(d, "halite", d.chemnode.min_stq, d.ichemnode.min, 2);
    expect_balanced(d, "co2(g)", d.chemnode.gas_stq, d.ichemnode.gas, 1);

    // Fitted log K against the published expressions and the synthetic curve.
    expect_fit(d.chemnode.aq_logk, 2, K1, 0.01, "co2(aq)");
    // The stored reaction breaks the complex up into primaries, co3-2 + h+ = hco3-, which is the
    // second dissociation reversed; hence the minus sign.
    expect_fit(d.chemnode.aq_logk, 3, [](double tk) { return -K2(tk); }, 0.01, "co3-2");
    // Calcite + h+ = ca+2 + hco3- is the dissolution less the second dissociation: at 25 C, -8.480
    // + 10.329 = 1.849, the value in the fixture row.
    expect_fit(d.chemnode.min_logk, 1, [](double tk) { return KSP(tk) - K2(tk); }, 0.01, "calcite");
    // Dissolving the gas and then dissociating it adds the two log K, -1.468 - 6.352 = -7.820 at
    // 25 C.
    expect_fit(d.chemnode.gas_logk, 1, [](double tk) { return KH(tk) + K1(tk); }, 0.01, "co2(g)");
    expect_fit(d.chemnode.aq_logk, 1, SYN, 1e-6, "oh- (one value missing)");
    EXPECT_TRUE(t.log_has("      * Incomplete log(K) data with temperature is extrapolated by fitting: oh-"));
    // A row continued on the next line is read whole.
    EXPECT_TRUE(t.log_has("     log(K) cahco3+" + std::string(13, ' ') + "   -1.1000   -1.1000   -1.1000   -1.1000   -1.2000"));
    // Given coefficients are stored as read and not fitted; '!' starts a remark.
    for (i64 q = 1; q <= 6; ++q) EXPECT_DOUBLE_EQ(d.chemnode.aq_logk(5, q), q == 2 ? -0.5 : 0.0);
    // With five coefficients per reaction the sixth number of the record is the first volume term;
    // with six it becomes the last coefficient, as HeaderVariants shows.
    EXPECT_DOUBLE_EQ(d.chemnode.aq_vol(5, 1), 1.5);
    // The fit echoes its input row under this label, so its absence shows that given coefficients
    // bypass the fit.
    EXPECT_FALSE(t.log_has("log(K) nacl(aq)"));
    EXPECT_DOUBLE_EQ(d.chemnode.aq_vol(2, 1), 30.0);
    EXPECT_DOUBLE_EQ(d.chemnode.min_vol(1, 1), -3.0);
    EXPECT_DOUBLE_EQ(d.chemnode.min_logk(2, 2), 1.57);

    // Mineral and gas properties; thermal records only behind a negative volume.
    EXPECT_DOUBLE_EQ(d.minprop(1, 1), 100.087);
    // The database gives cm3/mol and the table holds litres per mole, hence the factor 0.001.
    EXPECT_DOUBLE_EQ(d.minprop(1, 2), 36.934 * 0.001);
    // The fixture marks the thermal records of halite with a negative volume; the sign is only
    // that mark and must not reach the table.
    EXPECT_DOUBLE_EQ(d.minprop(2, 2), 27.015 * 0.001);
    for (i64 q = 1; q <= 4; ++q) EXPECT_EQ(d.coefcpmin(1, q), 0.0);
    EXPECT_DOUBLE_EQ(d.coefcpmin(2, 1), 50.0);
    EXPECT_DOUBLE_EQ(d.coefcpmin(2, 3), -1.0e5);
    EXPECT_DOUBLE_EQ(d.coeftcmin(2, 1), 5.0);
    EXPECT_DOUBLE_EQ(d.coeftcmin(2, 2), -0.002);
    EXPECT_DOUBLE_EQ(d.gasprop(1), 44.01);
    EXPECT_DOUBLE_EQ(d.gasprop(11), 2.5e-10);

    // Listings.
    const auto log = t.log();
    auto at = std::find(log.begin(), log.end(), " --- List of all possible aqueous complexes --- ");
    // Has to be a hard stop: advancing and dereferencing the end iterator below would be
    // undefined.
    ASSERT_NE(at, log.end());
    // at moves on by one line per name, so the names must follow the heading directly and in
    // database order. The blank line after the fifth proves that nothing else, such as hso4-, was
    // listed.
    for (const auto& n : cx) EXPECT_EQ(*++at, std::string(10, ' ') + kx::fmt::A(n, 20));
    EXPECT_EQ(*++at, " ");
    EXPECT_TRUE(t.log_has("      " + kx::fmt::A("calcite", 20) + "  3.69340E-02"));   // A20, blank, ES12.5
    EXPECT_EQ(log.back(), "   --> Finished reading thermodynamic database");
    EXPECT_EQ(t.chem().front(), "   --> Start reading thermodynamic database: thermok.dat");
}

TEST(ReadthermKx, ListedComplexesAndSurfaceComplexes) {
    dbtest::TestRun t;
    base_system(t);
    auto& d = t.r->chin;
    // Setting the flag needs the count and the names as well. The names are given in an order
    // other than the database's, where co2(aq) comes before co3-2, to show that the tables follow
    // the list.
    d.aqxs = 1;
    d.ichemcons(1) = 2;
    t.set_names(ci::NAMES_AQX, {"CO3--", "co2(aq)"});
    // One surface primary: the surface block is read, every complex taken.
    t.set_names(0, {"H2O", "h+", "Ca++", "Na+", "cl-", "HCO3-", ">soh"});
    d.solute11(1) = 7;
    // The surface primary is counted here and also in the total of 7, and its name comes after the
    // aqueous ones, as primary 7.
    d.solute11(3) = 1;
    load(t, dbtest::fixture("own_format.dat"));
    ci::readtherm_kx(*t.r);

    EXPECT_EQ(d.ichemcons(1), 2);
    EXPECT_EQ(d.names(46), "co3-2");
    // One primary more than in the base system moves every complex in the aqueous list up by one
    // place, to 270 + 7 + 1 for the first.
    EXPECT_EQ(d.names(270 + 7 + 1), "co3-2");
    EXPECT_DOUBLE_EQ(d.chemcons.z(7 + 1), -2.0);
    EXPECT_DOUBLE_EQ(d.molweight(7 + 1), 0.0);   // listed complexes get no weight
    // Column 1 is the number of components: co2(aq) is made of hco3-, h+ and h2o, with h2o
    // entering negatively.
    EXPECT_EQ(d.ichemnode.aq(2, 1), 3);
    expect_fit(d.chemnode.aq_logk, 2, K1, 0.01, "listed co2(aq)");
    EXPECT_EQ(d.iso_ind(9), 1);
    EXPECT_EQ(d.iso_ind(1), 7 + 2);
    EXPECT_TRUE(t.log_has(" --- Aqueous complexes selected -------------- "));

    ASSERT_EQ(d.ichemcons(11), 2);
    // Names of surface complexes start at 626, and both reactions with >soh are taken without
    // being listed.
    EXPECT_EQ(d.names(626), ">soh2+");
    EXPECT_EQ(d.names(627), ">so-");
    EXPECT_DOUBLE_EQ(d.chemcons.zads(1), 1.0);
    EXPECT_DOUBLE_EQ(d.chemcons.zads(2), -1.0);
    // The surface primary does not count in this sum: >soh2+ takes one h+ and gives 1 * 1 = 1,
    // >so- gives one up and gets -1 * 1 = -1.
    EXPECT_DOUBLE_EQ(d.chemcons.zsum(1), 1.0);    // nu*z over aqueous primaries: h+
    EXPECT_DOUBLE_EQ(d.chemcons.zsum(2), -1.0);
    // The first column is again a count, followed by the components: two of them, h+ as species 2
    // and >soh as species 7.
    EXPECT_EQ(d.iadsnode(1, 1), 2);
    EXPECT_EQ(d.iadsnode(1, 2), 7);
    EXPECT_EQ(d.iadsnode(1, 3), 2);
    EXPECT_DOUBLE_EQ(d.adsnode.stq(2, 2), -1.0);
    EXPECT_DOUBLE_EQ(d.adsnode.logk(1, 2), -7.29);
    // A row of equal values is stored as a constant, and the constant term is the second
    // coefficient; hence column 2.
    EXPECT_DOUBLE_EQ(d.adsnode.logk(2, 2), 8.93);   // constant row fitted
    EXPECT_TRUE(t.log_has(" --- List of all possible surface complexes --- "));
}

TEST(ReadthermKx, HeaderVariants) {
    const std::string base = dbtest::fixture("own_format.dat");
    {   // Six coefficients per reaction.
        dbtest::TestRun t;
        base_system(t);
        // The coefficient count goes directly behind the end-of-header line, ahead of the
        // temperature record.
        load(t, dbtest::replaced(base, "!end-of-header\n", "!end-of-header\n'coefficients' 6\n"));
        ci::readtherm_kx(*t.r);
        const auto& d = t.r->chin;
        EXPECT_EQ(d.ichemcons(16), 6);
        EXPECT_DOUBLE_EQ(d.chemnode.aq_logk(5, 6), 1.5);    // sixth value is c6 now
        EXPECT_DOUBLE_EQ(d.chemnode.aq_vol(5, 1), 0.0);
        // Under five coefficients the record of co2(aq) was all zeros, which asks for a fit of the
        // log K row, and 30 was its volume. Now 30 is the sixth coefficient, so the record counts
        // as given and the first one stays zero.
        EXPECT_DOUBLE_EQ(d.chemnode.aq_logk(2, 6), 30.0);   // co2(aq): c6 given, no fit
        EXPECT_DOUBLE_EQ(d.chemnode.aq_logk(2, 1), 0.0);
    }
    {   // Diffusion parameters behind each primary species when MOPR(25) > 0; ignored otherwise.
        // The two numbers are added to every primary record of the fixture, also to so4-2 and
        // >soh, which the system does not use, because the reader goes through the whole block.
        std::string text = base;
        for (const char* sp : {"'h2o'   0.00  0.00  18.015", "'H+'    9.00  1.00  1.0079", "'Ca++'  6.00  2.00  40.078",
                               "'na+'   4.00  1.00  22.990", "'cl-'   3.00 -1.00  35.453", "'hco3-' 4.00 -1.00  61.017",
                               "'so4-2' 4.00 -2.00  999.999", "'>soh'  0.00  0.00  0.0"})
            text = dbtest::replaced(text, sp, std::string(sp) + "  7.9e-10  15000.0");
        for (int mopr25 : {1, 0}) {
            dbtest::TestRun t;
            base_system(t);
            t.r->drv.mop_react.mopr[25] = mopr25;
            load(t, text);
            ci::readtherm_kx(*t.r);
            EXPECT_DOUBLE_EQ(t.r->chin.aqdiffus(3), mopr25 ? 7.9e-10 : 0.0);
            // Both parameters share one array: the first is stored at the species number and the
            // second 45 places further on, so 48 for ca+2.
            EXPECT_DOUBLE_EQ(t.r->chin.aqdiffus(45 + 3), mopr25 ? 15000.0 : 0.0);
        }
        dbtest::TestRun t;   // the parameters are required then
        base_system(t);
        // Option 18 also asks for the diffusion parameters. The plain fixture has none, so the
        // reader stops in the block of primaries.
        t.r->drv.mop_react.mopr[18] = 1;
        load(t, base);
        EXPECT_THROW(ci::readtherm_kx(*t.r), kx::RunStop);
        EXPECT_TRUE(t.log_has("Error reading primary species in database: stop"));
    }
    {   // A header of zero lines.
        dbtest::TestRun t;
        base_system(t);
        const auto p = base.find("!end-of-header");
        // The text now begins with the end-of-header record itself. It has to start in the first
        // column, as the indented case in ErrorsNameTheirCause shows.
        load(t, base.substr(p));
        EXPECT_NO_THROW(ci::readtherm_kx(*t.r));
    }
    {   // A Pitzer section read with the Pitzer option on.
        dbtest::TestRun t;
        base_system(t);
        t.r->drv.mop_react.mopr[21] = 1;
        // The second line is no valid parameter record, yet the run finishes: this reader only
        // notices the section and does not parse it. Without the option the same keyword is an
        // error.
        load(t, base + "StartPitzerParams\nanything\n");
        EXPECT_NO_THROW(ci::readtherm_kx(*t.r));
        EXPECT_EQ(t.log().back(), "   --> Finished reading thermodynamic database");
    }
}

TEST(ReadthermKx, ErrorsNameTheirCause) {
    const std::string base = dbtest::fixture("own_format.dat");
    struct Case {
        const char* what;
        std::string text;
        // Runs after base_system and before the reader, so it can override names, counts and flags
        // of the base system.
        std::function<void(dbtest::TestRun&)> tweak;
        std::vector<std::string> log_lines;   // each must appear in the run log
        std::string stop_has;                 // part of the stop message
    };
    const auto none = [](dbtest::TestRun&) {};
    const std::vector<Case> cases = {
        {"indented end of header", dbtest::replaced(base, "!end-of-header", " !end-of-header"), none,
         {" Cannot find end-of-header record in thermo database"}, "thermok.dat"},
        {"37 temperatures", dbtest::replaced(base, "'temperature points' 8", "'temperature points' 37"), none,
         {"  Too many temperature points in database!", "  Maximum allowed is: 36"}, "line 4"},
        {"coefficient count 7", dbtest::replaced(base, "!end-of-header\n", "!end-of-header\n'coefficients' 7\n"), none,
         {"Error reading number of coefficients in database: stop"}, "line 4"},
        {"null without quotes", dbtest::replaced(base, "'null'\n#", "null\n#"), none,
         {"Error reading primary species in database: stop", " Input record starting with:      null",
          " Current or previous record name: null"},
         "line 13"},
        {"blank line among primaries", dbtest::replaced(base, "'na+'", "\n'na+'"), none,
         {"Error reading primary species in database: stop", " Current or previous record name: ca+2"}, "line 8"},
        {"primary species missing", base,
         [](dbtest::TestRun& t) {
             // Name and count go together; without the raised count the seventh primary would not
             // be looked for.
             t.set_names(0, {"H2O", "h+", "Ca++", "Na+", "cl-", "HCO3-", "mg+2"});
             t.r->chin.solute11(1) = 7;
         },
         {"Error: The primary species:    mg+2    is not found in the thermo database", "Execution aborted - stop   "},
         "primary species"},
        {"text for a number", dbtest::replaced(base, "'oh-'  17.007 3.50", "'oh-'  17.007 x.50"), none,
         {"Error reading secondary species: stop", " Input record starting with:      'oh-'  17.007 x.50 -1.00  2  1.0 'h",
          " Current or previous record name: oh-"},
         "line 15"},
        {"fewer pairs than components", dbtest::replaced(base, "-2.00  2  1.0 'hco3-'", "-2.00  3  1.0 'hco3-'"), none,
         {"Error reading secondary species: stop", " Current or previous record name: co3-2"}, "line 22"},
        {"46 components", dbtest::replaced(base, "-2.00  2  1.0 'hco3-'", "-2.00  46  1.0 'hco3-'"), none,
         {"Error reading secondary species: stop"}, "outside 0 to 45"},
        {"listed complex not in database", base,
         [](dbtest::TestRun& t) {
             // When the reader chooses the complexes itself, hso4- is quietly left out; asking for
             // it by name turns the same situation into a stop.
             t.r->chin.aqxs = 1;
             t.r->chin.ichemcons(1) = 1;
             t.set_names(ci::NAMES_AQX, {"hso4-"});
         },
         {"Error: The defined secondary species:    hso4-               is not found in the database"}, "hso4-"},
        {"mineral not in database", base,
         [](dbtest::TestRun& t) {
             t.set_names(ci::NAMES_MIN, {"calcite", "halite", "dolomite"});
             t.r->chin.ichemcons(3) = 3;
         },
         {" Mineral: dolomite", " Not found in database - stop"}, "dolomite"},
        {"mineral component not primary", base,
         [](dbtest::TestRun& t) {
             // Gypsum takes the place of halite, so the count of two minerals still holds. It is
             // in the database, but its component so4-2 is no primary species here.
             t.set_names(ci::NAMES_MIN, {"calcite", "gypsum"});
         },
         {"  Mineral: gypsum", "  Components missing: so4-2 STOP"}, "gypsum"},
        {"zero molar volume", dbtest::replaced(base, "100.087 36.934", "100.087 0.0"), none,
         {"zero molar volume for mineral calcite", "check the database",
          "   --> Finished reading thermodynamic database"},
         "zero molar volume"},
        {"gas not in database", base,
         [](dbtest::TestRun& t) { t.set_names(ci::NAMES_GAS, {"h2s(g)"}); },
         {" Gas: h2s(g)", " Not found in database - stop"}, "h2s(g)"},
        {"Pitzer section without the Pitzer option", base + "StartPitzerParams\n", none,
         {"  The thermodynamic database contains Pitzer ion interaction",
          "  coefficients but the Pitzer option is not enabled.", "  MOPR(21) should be > 0.  Run stopped."},
         "MOPR(21) should be > 0.  Run stopped."},
        {"end of file inside the complexes", base.substr(0, base.find("'co3-2' 60.009")), none,
         {"Error reading secondary species: stop"}, "thermok.dat"},
        {"short log K row at the end of the file", base.substr(0, base.find("'co2(aq)' 0 0 0")), none,
         {"Error reading secondary species: stop"}, "thermok.dat"},
        {"thermal record count 4", dbtest::replaced(base, "'halite' 2 50.0", "'halite' 4 50.0"), none,
         {"Error reading minerals: stop"}, "outside 1 to 3"},
        // numbers that read but overflow: the database, its line and the field
        {"log K that overflows", dbtest::replaced(base, "'calcite' 2.24715250 1.84902450", "'calcite' 2.24715250 1e400"),
         none, {"Error reading minerals: stop", " Current or previous record name: calcite"},
         "Error in file thermok.dat, line 38, field log K: log(K) of calcite at 25 C is out of range"},
        {"log K coefficient that overflows", dbtest::replaced(base, "'halite' 0.0 1.57 0 0 0", "'halite' 0.0 -1e999 0 0 0"),
         none, {"Error reading minerals: stop"},
         "Error in file thermok.dat, line 42, field log K coefficient: log(K) coefficient 2 of halite is out of range"},
        {"log K too large to fit",
         dbtest::replaced(base, "'calcite' 2.24715250 1.84902450 1.38498232 0.88869806",
                          "'calcite' 2.24715250 1.7e308 -1.7e308 1.7e308"),
         none, {" Error: log(K) fit is not finite (log(K) values too large to fit) for: calcite"},
         "Error in file thermok.dat, line 38, field log K: log(K) fit is not finite (log(K) values too large to fit) "
         "for: calcite"},
        {"no log K at all", dbtest::replaced(base, "'calcite' 2.24715250 1.84902450 1.38498232 0.88869806 0.23162018 "
                                                   "-0.50971663 -1.34886977 -2.28509177",
                                             "'calcite' 500 500 500 500 500 500 500 500"),
         none, {" Stop! Log(K) values are not available: calcite"},
         "Error in file thermok.dat, line 38, field log K: Stop! Log(K) values are not available: calcite"},
    };
    for (const auto& c : cases) {
        // A fresh run per case keeps the log lines of one case from satisfying the next.
        dbtest::TestRun t;
        base_system(t);
        c.tweak(t);
        load(t, c.text);
        try {
            ci::readtherm_kx(*t.r);
            // Reports a reader that finished normally and lets the remaining cases run. The
            // exception is caught by hand because its text is examined.
            ADD_FAILURE() << c.what << ": no stop";
        } catch (const kx::RunStop& e) {
            EXPECT_NE(std::string(e.what()).find(c.stop_has), std::string::npos) << c.what << ": " << e.what();
        }
        // A line may be in the run log or in the chemistry log; the check accepts either.
        for (const auto& l : c.log_lines) EXPECT_TRUE(t.log_has(l) || t.chem_has(l)) << c.what << ": " << l;
    }
    {   // No file: the system's reason, and the line of solute.inp that named it.
        dbtest::TestRun t;
        base_system(t);
        // No database is written here. The line number stands for the place in solute.inp where
        // the database was named, so the message can point the user to that input and not to a
        // file that cannot be opened.
        t.r->chin.thermodat_line = 8;
        try {
            ci::readtherm_kx(*t.r);
            ADD_FAILURE() << "no stop";
        } catch (const kx::RunStop& e) {
            EXPECT_EQ(std::string(e.what()), "Error in file solute.inp, line 8, field database name: Error in opening "
                                             "database file: thermok.dat: No such file or directory");
            EXPECT_EQ(e.status, 1);
        }
        EXPECT_TRUE(t.log_has("Error in opening database file: thermok.dat stop"));
    }
    {   // A directory of that name.
        dbtest::TestRun t;
        base_system(t);
        t.r->chin.thermodat_line = 8;
        // On Linux a directory can be opened for reading and fails only when data is read, so this
        // case does not follow from the one for a missing file.
        std::filesystem::create_directory(t.r->files.path("thermok.dat"));
        try {
            ci::readtherm_kx(*t.r);
            ADD_FAILURE() << "no stop";
        } catch (const kx::RunStop& e) {
            EXPECT_NE(std::string(e.what()).find("line 8, field database name: Error in opening database file: "
                                                 "thermok.dat: it is a directory"),
                      std::string::npos)
                << e.what();
        }
        // A directory left behind would stand in the way of a later run that writes thermok.dat in
        // the same place.
        std::filesystem::remove(t.r->files.path("thermok.dat"));
    }
}

TEST(Readtherm2, CompletesOnlyMissingValues) {
    dbtest::TestRun t;
    auto& d = t.r->chin;
    t.set_names(0, {"h2o", "h+", "ca+2", "na+", "cl-", "hco3-", ">soh", "mg+2"});
    // All eight primaries count, including >soh and the absent mg+2, so the complexes start at
    // aqueous position 9.
    d.solute11(1) = 8;
    t.set_names(ci::NAMES_AQX, {"co2(aq)", "cahco3+"});
    d.ichemcons(1) = 2;
    // Halite is listed twice on purpose, in slots 2 and 4, to show that the search does not end
    // with the first match. Dolomite is not in the database and has to get a default.
    t.set_names(ci::NAMES_MIN, {"calcite", "halite", "dolomite", "halite"});
    d.ichemcons(3) = 4;
    t.set_names(ci::NAMES_GAS, {"co2(g)", "h2s(g)"});
    d.ichemcons(4) = 2;
    d.molweight(1) = 18.0;      // already set: kept
    d.minprop(1, 1) = 99.0;     // kept
    d.gasprop(11) = 9e-10;      // the diameter is always taken from the database
    load(t, dbtest::fixture("own_format.dat"));
    ci::readtherm2(*t.r);

    EXPECT_DOUBLE_EQ(d.molweight(1), 18.0);
    EXPECT_DOUBLE_EQ(d.molweight(3), 40.078);
    EXPECT_DOUBLE_EQ(d.molweight(7), 0.0);                 // database weight 0: found, stays 0
    EXPECT_DOUBLE_EQ(d.molweight(8 + 1), 44.010);
    // The row before this record runs over two lines; a reader that skipped a single line would
    // lose its place and miss this weight.
    EXPECT_DOUBLE_EQ(d.molweight(8 + 2), 101.095);         // after a log K row on two lines
    EXPECT_DOUBLE_EQ(d.minprop(1, 1), 99.0);
    EXPECT_DOUBLE_EQ(d.minprop(1, 2), 36.934 * 0.001);
    EXPECT_DOUBLE_EQ(d.minprop(2, 1), 58.443);
    EXPECT_DOUBLE_EQ(d.minprop(2, 2), 27.015 * 0.001);     // negative volume: extra records passed over
    EXPECT_DOUBLE_EQ(d.minprop(4, 2), 27.015 * 0.001);     // both slots of one name served
    // The default of 100 cm3/mol in litres per mole, 100 * 0.001.
    EXPECT_DOUBLE_EQ(d.minprop(3, 2), 0.1);
    EXPECT_DOUBLE_EQ(d.gasprop(1), 44.01);
    // Diameters start at place 11, so the second gas is at 12. The preset 9e-10 is replaced here,
    // and h2s(g), which is not found, falls back to 0.1e-9 m.
    EXPECT_DOUBLE_EQ(d.gasprop(11), 2.5e-10);
    EXPECT_DOUBLE_EQ(d.gasprop(12), 1.0e-10);
    EXPECT_TRUE(t.log_has("      * Note, the primary species: mg+2                 was not found in database: thermok.dat"));
    // A weight of zero in the database still counts as found, so no note is written for the
    // surface primary.
    EXPECT_FALSE(t.log_has("primary species: >soh"));
    EXPECT_TRUE(t.log_has("      * Note, the mineral:dolomite             was not found in database: thermok.dat"));
    EXPECT_TRUE(t.log_has("      * Caution! Zero molar volume for mineral: dolomite             Assumed default value:   100.0000 cm3/mol"));
    EXPECT_TRUE(t.chem_has("      * Caution! Zero molecular diameter for gas: h2s(g)               Assumed default value:  0.100E-09 m"));
    EXPECT_TRUE(t.log_has("      * Note, the gas:h2s(g)               was not found in database: thermok.dat"));
    EXPECT_FALSE(t.log_has("gas:co2(g)"));
}

TEST(Readtherm2, Errors) {
    const std::string base = dbtest::fixture("own_format.dat");
    {
        dbtest::TestRun t;
        base_system(t);
        // Only the diameter is spoiled; the name before it is still read and has to appear in the
        // log.
        load(t, dbtest::replaced(base, "'co2(g)' 44.01 2.5e-10", "'co2(g)' 44.01 x"));
        EXPECT_THROW(ci::readtherm2(*t.r), kx::RunStop);
        EXPECT_TRUE(t.log_has("Error reading gases: stop"));
        EXPECT_TRUE(t.log_has("co2(g)"));
    }
    {
        dbtest::TestRun t;
        base_system(t);
        // The misspelt marker is never matched, so the search runs to the end of the file.
        // readtherm2 depends on the marker just as readtherm_kx does.
        load(t, dbtest::replaced(base, "!end-of-header", "!end-of-heder"));
        EXPECT_THROW(ci::readtherm2(*t.r), kx::RunStop);
        EXPECT_TRUE(t.chem_has(" Cannot find end-of-header record in thermo database"));
    }
}
