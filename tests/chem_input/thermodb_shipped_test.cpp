// The shipped database data/thermok.dat against the public data0 file it was
// converted from: log K on the grid, stoichiometry, element and charge
// balance of every reaction, ion sizes; and it reads with the run's reader.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chem_input/db_readtherm.hpp"
#include "chem_input/db_common.hpp"
#include "common/list_input.hpp"
#include "db_test_util.hpp"

namespace ci = kx::chem_input;
using kx::i64;

namespace {

const std::string kShipped = std::string(KX_SOURCE_DIR) + "/data/thermok.dat";
const std::string kData0 = std::string(KX_SOURCE_DIR) + "/../shared/data/eq36/data0.cmp";

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// One species of the data0 file as written there.
struct Public {
    std::map<std::string, double> elements;
    double charge = 0.0;
    std::vector<std::pair<double, std::string>> reaction;   // the entry's own term included
    std::vector<double> logk;
};

// Reads every entry of the data0 file, in file order.
std::vector<std::pair<std::string, Public>> read_data0(const std::string& path) {
    const auto L = lines_of(path);
    std::vector<std::pair<std::string, Public>> out;
    auto tokens = [&](std::size_t& i, std::size_t n) {
        std::vector<std::string> t;
        while (t.size() < n && i < L.size()) {
            std::istringstream s(L[i++]);
            for (std::string w; s >> w;) t.push_back(w);
        }
        return t;
    };
    for (std::size_t i = 1; i < L.size(); ++i) {
        if (L[i - 1].rfind("+---", 0) != 0 || L[i].empty() || L[i][0] == ' ' || L[i][0] == '+') continue;
        // The name stands first, two or more blanks before the formula; it may hold a blank.
        std::string name = L[i].substr(0, L[i].find("  "));
        Public p;
        bool entry = false;
        std::size_t j = i + 1;
        while (j < L.size() && L[j].rfind("+", 0) != 0) {
            const std::string& t = L[j];
            if (t.find("charge  =") != std::string::npos && t[0] != '*') {
                p.charge = std::stod(t.substr(t.find('=') + 1));
            } else if (t.find("element(s):") != std::string::npos) {
                entry = true;
                const auto n = static_cast<std::size_t>(std::stoi(t));
                ++j;
                auto w = tokens(j, 2 * n);
                for (std::size_t k = 0; k < n; ++k) p.elements[w[2 * k + 1]] = std::stod(w[2 * k]);
                continue;
            } else if (t.find("species in") != std::string::npos && t.find("reaction") != std::string::npos) {
                // Pairs of a coefficient and a name in 37-column groups.
                const auto n = static_cast<std::size_t>(std::stoi(t));
                ++j;
                while (p.reaction.size() < n && j < L.size()) {
                    const std::string& rl = L[j++];
                    for (std::size_t at = 0; at + 13 < rl.size() && p.reaction.size() < n; at += 37) {
                        const std::string nm = rl.substr(at + 13, 24);
                        p.reaction.emplace_back(std::stod(rl.substr(at, 11)), nm.substr(0, nm.find_last_not_of(' ') + 1));
                    }
                }
                continue;
            } else if (t.rfind("**** logK grid", 0) == 0 && p.logk.empty()) {
                ++j;
                for (const auto& w : tokens(j, 8)) p.logk.push_back(w == "No_Data" ? 500.0 : std::stod(w));
                continue;
            }
            ++j;
        }
        if (entry) out.emplace_back(name, p);
    }
    return out;
}

// One entry of the shipped file.
struct Entry {
    std::string block;                                   // "primary", "aqueous", "mineral", "gas"
    std::vector<std::string> rec1;                       // items of record 1
    std::vector<std::pair<double, std::string>> comps;   // (nu, component)
    std::vector<double> logk;
    std::vector<std::string> logk_text;
};

std::vector<std::string> items(const std::string& rec) { return kx::split_list(rec).items; }

std::map<std::string, Entry> read_shipped(const std::string& path, std::vector<double>& temps) {
    const auto L = lines_of(path);
    std::map<std::string, Entry> out;
    std::size_t i = 0;
    while (L[i].rfind("!end-of-header", 0) != 0) ++i;
    const auto t = items(L[++i]);
    for (std::size_t k = 2; k < t.size(); ++k) temps.push_back(std::stod(t[k]));
    const char* blocks[] = {"primary", "aqueous", "mineral", "gas"};
    for (const char* b : blocks) {
        for (++i; i < L.size() && L[i].find("'null'") == std::string::npos; ++i) {
            Entry e;
            e.block = b;
            e.rec1 = items(L[i]);
            if (e.block != "primary") {
                const std::size_t nat = e.block == "aqueous" ? 4 : 3;
                const auto n = static_cast<std::size_t>(std::stoi(e.rec1.at(nat)));
                for (std::size_t c = 0; c < n; ++c)
                    e.comps.emplace_back(std::stod(e.rec1.at(nat + 1 + 2 * c)), e.rec1.at(nat + 2 + 2 * c));
                const auto r2 = items(L[++i]);
                for (std::size_t k = 1; k < r2.size(); ++k) {
                    e.logk.push_back(std::stod(r2[k]));
                    e.logk_text.push_back(r2[k]);
                }
                ++i;   // record 3
            }
            EXPECT_FALSE(out.count(e.rec1[0])) << "name given twice in one database: " << e.rec1[0];
            out.emplace(e.rec1[0], e);
        }
    }
    return out;
}

struct Shipped : ::testing::Test {
    void SetUp() override {
        if (!std::ifstream(kData0)) GTEST_SKIP() << "public database not at " << kData0;
    }
    static void SetUpTestSuite() {
        if (!std::ifstream(kData0)) return;
        order = new std::vector<std::pair<std::string, Public>>(read_data0(kData0));
        pub = new std::map<std::string, Public>(order->begin(), order->end());
        temps = new std::vector<double>();
        db = new std::map<std::string, Entry>(read_shipped(kShipped, *temps));
    }
    static void TearDownTestSuite() {
        delete pub;
        delete order;
        delete db;
        delete temps;
    }
    static std::vector<std::pair<std::string, Public>>* order;
    static std::map<std::string, Public>* pub;
    static std::map<std::string, Entry>* db;
    static std::vector<double>* temps;
};
std::vector<std::pair<std::string, Public>>* Shipped::order = nullptr;
std::map<std::string, Public>* Shipped::pub = nullptr;
std::map<std::string, Entry>* Shipped::db = nullptr;
std::vector<double>* Shipped::temps = nullptr;

TEST_F(Shipped, ReproducesThePublicLogKOnTheWholeGrid) {
    EXPECT_EQ(*temps, (std::vector<double>{0.01, 25, 60, 100, 150, 200, 250, 300}));
    // data0 name -> name in the shipped file
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Calcite", "calcite"}, {"Dolomite", "dolomite"}, {"Gypsum", "gypsum"}, {"Halite", "halite"},
        {"Quartz", "quartz"},   {"CO2(aq)", "co2(aq)"},   {"CO3--", "co3-2"},   {"CaHCO3+", "cahco3+"},
        {"CO2(g)", "co2(g)"},
    };
    for (const auto& [pname, sname] : cases) {
        SCOPED_TRACE(pname);
        ASSERT_TRUE(pub->count(pname));
        ASSERT_TRUE(db->count(sname));
        const auto& p = pub->at(pname);
        const auto& e = db->at(sname);
        ASSERT_EQ(e.logk.size(), 8u);
        for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(e.logk[k], p.logk[k]) << "at " << (*temps)[k] << " C";
        // Same reaction: the data0 products, with the species itself as the reactant.
        std::map<std::string, double> want, got;
        for (const auto& [c, n] : p.reaction)
            if (n != pname) want[ci::norm(n)] += c;
        for (const auto& [c, n] : e.comps) got[n] += c;
        EXPECT_EQ(got, want);
    }
    // The published check values of calcite and its molar volume.
    const auto& cal = db->at("calcite");
    EXPECT_EQ(cal.logk_text, (std::vector<std::string>{"2.2257", "1.8487", "1.3330", "0.7743", "0.0999", "-0.5838",
                                                       "-1.3262", "-2.2154"}));
    EXPECT_EQ(std::stod(cal.rec1[2]), 36.934);
    // HCO3- is a basis species of the public file: a primary species here.
    ASSERT_TRUE(db->count("hco3-"));
    EXPECT_EQ(db->at("hco3-").block, "primary");
    EXPECT_EQ(std::stod(db->at("hco3-").rec1[2]), -1.0);
    EXPECT_EQ(std::stod(db->at("hco3-").rec1[3]), 61.017);
}

// Element and charge balance of every reaction of a converted database.
void expect_balanced(const std::vector<std::pair<std::string, Public>>& order, const std::map<std::string, Entry>& db) {
    // Of two public names with one normal form the first in the file keeps it.
    std::map<std::string, const Public*> by_normal;
    for (const auto& [n, p] : order) by_normal.emplace(ci::norm(n), &p);
    i64 checked = 0;
    for (const auto& [name, e] : db) {
        if (e.block == "primary") continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(by_normal.count(name));
        std::map<std::string, double> bal;
        double z = 0.0;
        for (const auto& [c, comp] : e.comps) {
            ASSERT_TRUE(by_normal.count(comp)) << comp;
            ASSERT_EQ(db.at(comp).block, "primary") << comp;
            for (const auto& [el, n] : by_normal.at(comp)->elements) bal[el] += c * n;
            z += c * by_normal.at(comp)->charge;
        }
        for (const auto& [el, n] : by_normal.at(name)->elements) bal[el] -= n;
        if (e.block == "aqueous") z -= by_normal.at(name)->charge;
        for (const auto& [el, n] : bal) EXPECT_NEAR(n, 0.0, 1e-9) << "element " << el;
        EXPECT_NEAR(z, 0.0, 1e-9) << "charge";
        // A reaction carries at least one log K value.
        bool any = false;
        for (double v : e.logk) any = any || v != 500.0;
        EXPECT_TRUE(any);
        ++checked;
    }
    EXPECT_GT(checked, 500);
}

TEST_F(Shipped, EveryReactionConservesElementsAndCharge) { expect_balanced(*order, *db); }

TEST(ShippedPitzer, EveryReactionConservesElementsAndCharge) {
    const std::string ypf = std::string(KX_SOURCE_DIR) + "/../shared/data/eq36/data0.ypf";
    if (!std::ifstream(ypf)) GTEST_SKIP() << "public database not at " << ypf;
    std::vector<double> temps;
    const auto db = read_shipped(std::string(KX_SOURCE_DIR) + "/data/thermok_pitzer.dat", temps);
    expect_balanced(read_data0(ypf), db);
    // Halite keeps the public log K of the Pitzer file (No_Data at 300 C is missing).
    ASSERT_TRUE(db.count("halite"));
    EXPECT_EQ(db.at("halite").logk, (std::vector<double>{1.5012, 1.5857, 1.6084, 1.5690, 1.4423, 1.2137, 0.8264, 500.0}));
}

TEST_F(Shipped, IonSizesAreHkf81EffectiveRadii) {
    // r_e = r_x + |z| 0.94 for cations, r_x for anions.
    const std::vector<std::pair<std::string, double>> cases = {
        {"na+", 1.91}, {"k+", 2.27}, {"ca+2", 2.87}, {"mg+2", 2.54}, {"cl-", 1.81}, {"h2o", 0.0}, {"sio2(aq)", 0.0},
    };
    for (const auto& [n, a0] : cases) {
        ASSERT_TRUE(db->count(n)) << n;
        EXPECT_NEAR(std::stod(db->at(n).rec1[1]), a0, 1e-12) << n;
    }
    // The complex CaCl+ keeps the HKF81 ion size of the public B-dot size 4.0:
    // 2 (r_e + 1.81)/2 = 4.0.
    ASSERT_TRUE(db->count("cacl+"));
    EXPECT_NEAR(std::stod(db->at("cacl+").rec1[2]), 4.0 - 1.81, 1e-12);
}

TEST(ShippedThermoDb, ReadsWithTheRunsReader) {
    dbtest::TestRun t;
    auto& d = t.r->chin;
    t.write("thermok.dat", dbtest::read_text(kShipped));
    t.set_names(0, {"h2o", "h+", "ca+2", "mg+2", "na+", "cl-", "hco3-", "so4-2", "sio2(aq)"});
    d.solute11(1) = 9;
    d.solute11(2) = 9;
    t.set_names(ci::NAMES_MIN, {"calcite", "dolomite", "gypsum", "halite", "quartz"});
    d.ichemcons(2) = 5;
    d.ichemcons(3) = 5;
    t.set_names(ci::NAMES_GAS, {"co2(g)"});
    d.ichemcons(4) = 1;
    d.aqxs = 0;
    ci::readtherm_kx(*t.r);
    EXPECT_TRUE(t.log_has("   --> Finished reading thermodynamic database"));
    // Complexes of these nine primaries only, CO2(aq) and CaHCO3+ among them.
    const i64 naqx = d.ichemcons(1);
    EXPECT_GT(naqx, 10);
    bool co2 = false, cahco3 = false;
    for (i64 k = 1; k <= naqx; ++k) {
        co2 = co2 || d.names(ci::NAMES_AQX + k) == "co2(aq)";
        cahco3 = cahco3 || d.names(ci::NAMES_AQX + k) == "cahco3+";
    }
    EXPECT_TRUE(co2);
    EXPECT_TRUE(cahco3);
    EXPECT_DOUBLE_EQ(d.chemcons.a0(5), 1.91);
    EXPECT_DOUBLE_EQ(d.chemcons.a0(6), 1.81);
    // Fitted log K of calcite at 25 C close to the public 1.8487; molar volume in L/mol.
    const auto& c = d.chemnode.min_logk;
    const double tk = 298.15;
    const double k25 = c(1, 1) * std::log(tk) + c(1, 2) + c(1, 3) * tk + c(1, 4) / tk + c(1, 5) / (tk * tk);
    EXPECT_NEAR(k25, 1.8487, 0.02);
    EXPECT_DOUBLE_EQ(d.minprop(1, 2), 0.036934);
    EXPECT_DOUBLE_EQ(d.gasprop(1), 44.010);
}

// Dawsonite, NaAlCO3(OH)2, the carbonate of CO2 mineral trapping, carries the
// molar volume of its crystal structure, where the public file has its
// placeholder; a run that lists it reads the database through.
TEST(ShippedThermoDb, DawsoniteHasTheMolarVolumeOfItsCrystalStructure) {
    // Frueh and Golightly (1967): orthorhombic, a = 6.710, b = 10.411,
    // c = 5.58 angstrom, Z = 4; density 2.454 g/cm3.
    const double na = 6.02214076e23, cell = 6.710 * 10.411 * 5.58 * 1e-24;   // cm3
    const double v_cell = na * cell / 4.0, v_density = 143.995 / 2.454;
    std::vector<double> temps;
    const auto db = read_shipped(kShipped, temps);
    ASSERT_TRUE(db.count("dawsonite"));
    const auto& e = db.at("dawsonite");
    ASSERT_EQ(e.block, "mineral");
    EXPECT_EQ(e.rec1[1], "143.995");
    EXPECT_NEAR(std::stod(e.rec1[2]), v_cell, 0.005);
    EXPECT_NEAR(std::stod(e.rec1[2]), v_density, 0.02);

    dbtest::TestRun t;
    auto& d = t.r->chin;
    t.write("thermok.dat", dbtest::read_text(kShipped));
    t.set_names(0, {"h2o", "h+", "na+", "al+3", "hco3-"});
    d.solute11(1) = 5;
    d.solute11(2) = 5;
    t.set_names(ci::NAMES_MIN, {"dawsonite"});
    d.ichemcons(2) = 1;
    d.ichemcons(3) = 1;
    d.aqxs = 0;
    ci::readtherm_kx(*t.r);
    EXPECT_TRUE(t.log_has("   --> Finished reading thermodynamic database"));
    EXPECT_DOUBLE_EQ(d.minprop(1, 2), 0.05869);
}

// CO2(g) carries a pressure correction fitted to the flow's CO2 solubility
// (log K coefficients and a reaction volume) in both shipped databases; at
// 25 C and 1 bar, where the correction vanishes, its log K stays within 0.01
// of the public value: -7.8136 for CO2(g) = H+ + HCO3- - H2O in data0.com.V8.R6
// and in data0.ypf.R2 (LLNL), the files not being part of a clone.
TEST(ShippedThermoDb, Co2GasKeepsThePublicLogKAt25CAnd1Bar) {
    for (const std::string file : {"thermok.dat", "thermok_pitzer.dat"}) {
        SCOPED_TRACE(file);
        dbtest::TestRun t;
        auto& d = t.r->chin;
        t.write("thermok.dat", dbtest::read_text(std::string(KX_SOURCE_DIR) + "/data/" + file));
        if (file == "thermok_pitzer.dat") t.r->drv.mop_react.mopr[21] = 1;
        t.set_names(0, {"h2o", "h+", "hco3-"});
        d.solute11(1) = 3;
        d.solute11(2) = 3;
        t.set_names(ci::NAMES_GAS, {"co2(g)"});
        d.ichemcons(4) = 1;
        d.aqxs = 0;
        ci::readtherm_kx(*t.r);
        ASSERT_TRUE(t.log_has("   --> Finished reading thermodynamic database"));
        const auto& c = d.chemnode.gas_logk;
        const double tk = 298.15;
        const double k25 = c(1, 1) * std::log(tk) + c(1, 2) + c(1, 3) * tk + c(1, 4) / tk + c(1, 5) / (tk * tk) +
                           c(1, 6) * tk * tk;
        EXPECT_NEAR(k25, -7.8136, 0.01);
        // the volume term that corrects log K for pressure is read
        EXPECT_NE(d.chemnode.gas_vol(1, 1), 0.0);
    }
}

// The minerals of a shipped database without a molar volume (written as 0),
// and what data/README.md and README.md say of them.
std::vector<std::string> readme_list(const std::vector<std::string>& readme, const std::string& file, std::size_t& count) {
    std::size_t i = 0;
    while (i < readme.size() && readme[i] != "## Minerals without a molar volume") ++i;
    const std::string head = "`" + file + "`, ";
    while (i < readme.size() && readme[i].rfind(head, 0) != 0) ++i;
    EXPECT_LT(i, readme.size()) << "data/README.md has no list for " << file;
    if (i == readme.size()) return {};
    count = std::stoul(readme[i].substr(head.size()));
    std::string text;
    for (++i; i < readme.size() && (readme[i].empty() || readme[i].rfind("    ", 0) == 0); ++i) {
        if (readme[i].empty() && !text.empty()) break;
        text += " " + readme[i].substr(std::min<std::size_t>(4, readme[i].size()));
    }
    std::vector<std::string> names;
    std::stringstream in(text);
    for (std::string n; std::getline(in, n, ';');) {
        n.erase(0, n.find_first_not_of(' '));
        n.erase(n.find_last_not_of(' ') + 1);
        if (!n.empty()) names.push_back(n);
    }
    return names;
}

TEST(ShippedThermoDb, MineralsWithoutMolarVolumeAreTheListedOnes) {
    const auto readme = lines_of(std::string(KX_SOURCE_DIR) + "/data/README.md");
    for (const std::string file : {"data/thermok.dat", "data/thermok_pitzer.dat"}) {
        SCOPED_TRACE(file);
        std::vector<double> temps;
        const auto db = read_shipped(std::string(KX_SOURCE_DIR) + "/" + file, temps);
        std::set<std::string> zero;
        for (const auto& [name, e] : db)
            if (e.block == "mineral" && std::stod(e.rec1[2]) == 0.0) zero.insert(name);
        std::size_t count = 0;
        const auto listed = readme_list(readme, file, count);
        EXPECT_EQ(count, zero.size());
        EXPECT_EQ(listed.size(), zero.size()) << "a name listed twice";
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), zero);
        EXPECT_FALSE(zero.count("dawsonite"));
        if (file == "data/thermok.dat") {
            // README.md gives the same count for the default database
            std::string text;
            for (char ch : dbtest::read_text(std::string(KX_SOURCE_DIR) + "/README.md"))
                if (!std::isspace(static_cast<unsigned char>(ch)) || (!text.empty() && text.back() != ' '))
                    text += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
            EXPECT_NE(text.find(std::to_string(zero.size()) + " of its minerals have no molar volume"), std::string::npos);
        }
    }
}

// On a clone without the public databases beside it the tests that compare
// with them skip; the README's test paragraph says which, how many and where
// they look.
TEST(ShippedThermoDb, ReadmeSaysWhyThePublicDataTestsSkip) {
    std::string readme;
    for (char ch : dbtest::read_text(std::string(KX_SOURCE_DIR) + "/README.md"))
        if (!std::isspace(static_cast<unsigned char>(ch)) || (!readme.empty() && readme.back() != ' '))
            readme += std::isspace(static_cast<unsigned char>(ch)) ? ' ' : ch;
    int skipping = 0;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const std::string suite = unit->GetTestSuite(i)->name();
        if (suite == "Shipped" || suite == "ShippedPitzer") skipping += unit->GetTestSuite(i)->total_test_count();
    }
    const char* words[] = {"no", "one", "two", "three", "four", "five", "six"};
    ASSERT_LT(skipping, 7);
    EXPECT_NE(readme.find(std::string("On a fresh clone ") + words[skipping] + " tests report \"Skipped\""),
              std::string::npos);
    for (const std::string& path : {kData0, std::string(KX_SOURCE_DIR) + "/../shared/data/eq36/data0.ypf"}) {
        const std::string rel = path.substr(std::string(KX_SOURCE_DIR).size() + 1);
        EXPECT_NE(readme.find("`" + rel + "`"), std::string::npos) << rel;
    }
}

}  // namespace
