// The reaction sources that the chemistry hands to the flow, checked on
// closed blocks whose inventories add up by hand: the flow's CO2 follows the
// carbon that calcite gives or takes (with a CO2 gas phase, for each CO2
// source option), its water the water that gypsum binds, its salt the halite
// that dissolves, its heat the reaction heat; and a run continued half way
// from its restart files ends in the state of the uninterrupted run.
#include <cmath>
#include <map>
#include <ostream>
#include <utility>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

constexpr double kMwCO2 = 0.0440098;   // kg/mol, the flow's molar mass of CO2
constexpr double kMwH2O = 0.018015;
constexpr double kMwNaCl = 0.058442;

// A chemical system with its waters, minerals and gases; `min_zone` holds the
// records of the one mineral zone, `gas_zone` those of the one gas zone.
struct Chemistry {
    std::string primaries, complexes, minerals, gases, water, min_zone, gas_zone = "";

    std::string text() const {
        std::string s = "# chemical system of a closed block\nclosed block\n" + primaries + "*\n# aqueous kinetics\n*\n";
        s += "# aqueous complexes\n" + complexes + "*\n# minerals\n" + minerals + "*\n# gases\n" + gases + "*\n";
        s += "# surface complexes\n*\n# species with Kd and decay\n*\n# exchangeable cations\n*\n";
        s += "# waters\n1  1\n" + water + "*\n" + water + "*\n";
        s += "# mineral zones\n1\n1\n" + min_zone + "*\n";
        s += "# gas zones\n" + (gas_zone.empty() ? std::string() : "1  0\n1\n" + gas_zone) + "*\n";
        s += "# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
        return s;
    }
};

// Calcite at equilibrium with a 0.5 mol/kg NaCl brine and CO2 gas.
Chemistry calcite_co2() {
    Chemistry c;
    c.primaries = "'h2o'  0\n'h+'  0\n'ca+2'  0\n'na+'  0\n'cl-'  0\n'hco3-'  0\n";
    c.complexes = "'oh-'\n'co2(aq)'\n'co3-2'\n'caco3(aq)'\n'cahco3+'\n'nacl(aq)'\n";
    c.minerals = "'calcite'  0  0  0  0\n0.0  0.0  0.0\n";
    c.gases = "'co2(g)'  0\n";
    c.water = "1  50.0  100.0\n"
              "'h2o'    1  1.0     1.0     ' '        0.0\n"
              "'h+'     4  1.0e-7  1.0e-7  ' '        0.0\n"
              "'ca+2'   2  1.0e-3  1.0e-3  'calcite'  0.0\n"
              "'na+'    1  0.5     0.5     ' '        0.0\n"
              "'cl-'    1  0.5     0.5     ' '        0.0\n"
              "'hco3-'  1  5.0e-3  5.0e-3  ' '        0.0\n";
    c.min_zone = "'calcite'  0.05  0\n";
    c.gas_zone = "'co2(g)'  0.0\n";
    return c;
}

// Anhydrite in a dilute brine at 25 C: gypsum is the stable sulphate, so the
// anhydrite (by a rate law) turns into gypsum (at equilibrium), which binds
// two waters per mole.
Chemistry gypsum_hydration() {
    Chemistry c;
    c.primaries = "'h2o'  0\n'h+'  0\n'ca+2'  0\n'so4-2'  0\n'na+'  0\n'cl-'  0\n";
    c.complexes = "'oh-'\n'caso4(aq)'\n'nacl(aq)'\n";
    c.minerals = "'gypsum'  0  0  0  0\n0.0  0.0  0.0\n"
                 "'anhydrite'  1  3  0  0\n"
                 "1.0e-5  0  1.0  1.0  14.3  0.0  0.0  0.0\n"
                 "1.0e-5  0  1.0  1.0  14.3  0.0  0.0  0.0  1.0e-6  0\n"
                 "0.0  0.0  0.0\n";
    c.water = "1  25.0  100.0\n"
              "'h2o'    1  1.0     1.0     ' '  0.0\n"
              "'h+'     4  1.0e-7  1.0e-7  ' '  0.0\n"
              "'ca+2'   1  1.0e-3  1.0e-3  ' '  0.0\n"
              "'so4-2'  1  1.0e-3  1.0e-3  ' '  0.0\n"
              "'na+'    1  0.1     0.1     ' '  0.0\n"
              "'cl-'    1  0.1     0.1     ' '  0.0\n";
    c.min_zone = "'gypsum'  0.0  0\n'anhydrite'  5.0e-3  0\n0.0  1000.0  0\n";
    return c;
}

// Halite in a 0.1 mol/kg NaCl brine: it dissolves completely (the brine
// stays far below halite saturation).
Chemistry halite_dissolution(double fraction) {
    Chemistry c;
    c.primaries = "'h2o'  0\n'h+'  0\n'na+'  0\n'cl-'  0\n";
    c.complexes = "'oh-'\n'nacl(aq)'\n";
    c.minerals = "'halite'  0  0  0  0\n0.0  0.0  0.0\n";
    c.water = "1  25.0  100.0\n"
              "'h2o'    1  1.0     1.0     ' '  0.0\n"
              "'h+'     4  1.0e-7  1.0e-7  ' '  0.0\n"
              "'na+'    1  0.1     0.1     ' '  0.0\n"
              "'cl-'    1  0.1     0.1     ' '  0.0\n";
    c.min_zone = "'halite'  " + rr(fraction) + "  0\n";
    return c;
}

// The same brine with calcite dissolving by a rate law, step after step.
Chemistry kinetic_calcite() {
    Chemistry chem = calcite_co2();
    chem.minerals = "'calcite'  1  3  0  0\n"
                    "1.5e-6  0  1.0  1.0  23.5  0.0  0.0  0.0\n"
                    "1.5e-6  0  1.0  1.0  23.5  0.0  0.0  0.0  1.0e-6  0\n"
                    "0.0  0.0  0.0\n";
    chem.min_zone = "'calcite'  0.05  0\n0.0  10.0  0\n";
    return chem;
}

// A brine of 0.05 mol/kg of calcium and of carbonate at pH 8 over calcite
// that reacts by a fast rate law: the calcite moves a large share of the
// brine's carbon.
Chemistry calcite_fast() {
    Chemistry chem = kinetic_calcite();
    chem.water = "1  50.0  100.0\n"
                 "'h2o'    1  1.0     1.0     ' '  0.0\n"
                 "'h+'     4  1.0e-8  1.0e-8  ' '  0.0\n"
                 "'ca+2'   1  5.0e-2  5.0e-2  ' '  0.0\n"
                 "'na+'    1  0.5     0.5     ' '  0.0\n"
                 "'cl-'    1  0.6     0.6     ' '  0.0\n"
                 "'hco3-'  1  5.0e-2  5.0e-2  ' '  0.0\n";
    chem.min_zone = "'calcite'  0.05  0\n0.0  1000.0  0\n";
    return chem;
}

struct CaseRun {
    fs::path dir;
    std::vector<InPlace> bal;   // at the start, and at each print time
};

CaseRun run_case(const ClosedBlock& flow, const BlockSolute& sol, const Chemistry& chem, const std::string& tag) {
    CaseRun c;
    c.dir = reactive_dir(flow.text(), sol.text(), chem.text(), tag);
    const int rc = run_binary(c.dir);
    EXPECT_EQ(rc, 0) << read_file(c.dir / "screen.txt");
    c.bal = balances(c.dir / "flow.out");
    return c;
}

}  // namespace

// CO2 gas over a calcite-bearing brine, CO2 injected: the flow's CO2 in place
// grows by what was injected and what the calcite gave (1 carbon per calcite),
// counting the source of the last reactive step, which acts on the next flow
// step and is still pending at the end of the run. Each CO2 source option in
// each coupling mode, and a block without gas whose brine holds CO2 (its water
// is the chemistry's CO2 as well: calcite, no gas source, no water change).
TEST(ReactionSources, FlowCo2IsInjectedPlusCalciteCarbonForEachOption) {
    struct Case {
        int opt, mode;
        bool gas;
    };
    const Case cases[] = {{1, 2, true}, {2, 2, true}, {3, 2, true}, {1, 0, true}, {2, 1, true},
                          {3, 3, true}, {1, 2, false}, {2, 0, false}, {3, 2, false}};
    for (const Case& k : cases) {
        const std::string what = "option " + std::to_string(k.opt) + ", mode " + std::to_string(k.mode) +
                                 (k.gas ? ", CO2 gas injected" : ", no gas");
        ClosedBlock b;
        const double rate = k.gas ? 2e-5 : 0.0;   // kg/s of CO2
        if (k.gas)
            b.gener = "A   1inj 1" + std::string(25, ' ') + "COM3 " + rr(rate) + "\n";
        else
            b.x = {1e7, 0.03, 0.01, 50.0};   // 1 % CO2 dissolved, below the flow's solubility
        BlockSolute sol;
        sol.ico2 = k.opt;
        sol.mode = k.mode;
        sol.primaries = "ca+2\nhco3-\n";
        sol.minerals = "calcite\n";
        const CaseRun c = run_case(b, sol, calcite_co2(),
                                   "_co2_" + std::to_string(k.opt) + std::to_string(k.mode) + (k.gas ? "g" : "l"));
        ASSERT_GE(c.bal.size(), 2u) << what;
        const double calcite = last_column(c.dir / "min.tec", "calcite").at(0) * b.vol;   // mol gained
        const auto pend = pending_sources(c.dir / "savechem");
        ASSERT_EQ(pend.size(), 1u) << what;
        const double injected = rate * b.timax;
        const double released = -calcite * kMwCO2;
        const double grown = c.bal.back().co2 - c.bal.front().co2 + pend[0].co2 * b.vol;
        EXPECT_GT(released, 1e-2 * (injected + 1.0)) << "the calcite dissolves, " << what;
        EXPECT_NEAR(grown, injected + released, 1e-3 * std::fabs(released)) << what;
        // calcite holds no water, and the CO2 the flow and the chemistry hand each
        // other carries none: the flow's water stays
        EXPECT_NEAR(c.bal.back().water, c.bal.front().water, 1e-7 * c.bal.front().water) << what;
    }
}

// Calcite reacting in a gas-free brine moves a seventh of the brine's carbon:
// the flow's CO2 changes by the flow's own molar mass of CO2 (44.0098 g/mol)
// for each mole of calcite, to the precision of the printed balances (a molar
// mass of 44 would miss by 2.2e-4 of the change).
TEST(ReactionSources, FlowCo2ChangesByTheFlowsMolarMassTimesTheCarbonate) {
    ClosedBlock b;
    b.x = {1e7, 0.03, 2.15e-3, 50.0};   // 0.0505 mol/kg of dissolved CO2, the chemistry's carbon
    b.mopr = "0000009";
    BlockSolute sol;
    sol.primaries = "ca+2\nhco3-\n";
    sol.minerals = "calcite\n";
    const CaseRun c = run_case(b, sol, calcite_fast(), "_molar_mass");
    ASSERT_GE(c.bal.size(), 2u);
    const double calcite = last_column(c.dir / "min.tec", "calcite").at(0) * b.vol;   // mol gained
    const auto pend = pending_sources(c.dir / "savechem");
    ASSERT_EQ(pend.size(), 1u);
    const double change = c.bal.back().co2 - c.bal.front().co2 + pend[0].co2 * b.vol;
    EXPECT_GT(std::fabs(change), 0.1 * c.bal.front().co2) << "the calcite moves a large share of the carbon";
    EXPECT_NEAR(change, -kMwCO2 * calcite, 2e-7 * std::fabs(change));
}

namespace {

// The reaction sinks of CO2 the flow could not take, as its listing last
// reports them (kg).
double untaken(const fs::path& dir) {
    double v = 0.0;
    bool found = false;
    for (const auto& l : read_lines(dir / "flow.out"))
        if (l.find("THAT THE FLOW COULD NOT TAKE") != std::string::npos) {
            v = real_of(l.substr(l.rfind('=') + 1));
            found = true;
        }
    EXPECT_TRUE(found) << dir;
    return v;
}

}  // namespace

// Calcite precipitating from a brine whose carbon only the chemistry holds
// (the flow's brine has no CO2): the flow cannot give the carbon, so its CO2
// stays 0 and the run goes on; the sink is counted, not applied, and the
// count carries over a restart. The run says at its start that the water's
// carbon is not the flow's.
TEST(ReactionSources, SinkBeyondTheFlowsCo2IsCountedNotApplied) {
    Chemistry chem = calcite_fast();
    // pH 8 (a fixed activity of H+): far above calcite saturation
    const std::string acid = "'h+'     4  1.0e-8  1.0e-8  ' '  0.0\n";
    chem.water.replace(chem.water.find(acid), acid.size(), "'h+'     3  1.0e-8  1.0e-8  ' '  0.0\n");
    ClosedBlock b;
    b.x = {1e7, 0.03, 0.0, 50.0};
    BlockSolute sol;
    sol.primaries = "ca+2\nhco3-\n";
    sol.minerals = "calcite\n";
    const CaseRun c = run_case(b, sol, chem, "_untaken");
    ASSERT_GE(c.bal.size(), 2u);
    for (const InPlace& p : c.bal) EXPECT_LT(std::fabs(p.co2), 1e-9) << "the flow's CO2 stays 0";
    const double calcite = last_column(c.dir / "min.tec", "calcite").at(0) * b.vol;   // mol formed
    const auto pend = pending_sources(c.dir / "savechem");
    ASSERT_EQ(pend.size(), 1u);
    const double u = untaken(c.dir);
    EXPECT_GT(calcite, 1.0) << "the calcite takes the water's carbon";
    EXPECT_NEAR(u + pend[0].co2 * b.vol, -kMwCO2 * calcite, 1e-6 * kMwCO2 * calcite);
    const std::string screen = read_file(c.dir / "screen.txt");
    EXPECT_NE(screen.find("NOTE: initial water   1 (zone   1, 1 elements) holds  5.0000E-02 mol/kg of dissolved "
                          "carbon; the flow's brine holds  0.0000E+00 mol/kg"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("THAT THE FLOW COULD NOT TAKE"), std::string::npos);

    // half way (the calcite has formed by then), and continued from the
    // restart files: the continued run reports the count of the whole run
    ClosedBlock b1 = b;
    b1.timax = 0.5 * b.timax;
    const CaseRun first = run_case(b1, sol, chem, "_untaken_first");
    EXPECT_LT(untaken(first.dir), 0.5 * u);
    ClosedBlock b2 = b;
    b2.start = false;
    const auto second = reactive_dir(b2.text(), sol.text(), chem.text(), "_untaken_second");
    fs::copy_file(first.dir / "SAVE", second / "INCON");
    fs::copy_file(first.dir / "savechem", second / "inchem");
    ASSERT_EQ(run_binary(second), 0) << read_file(second / "screen.txt");
    EXPECT_NEAR(untaken(second), u, 1e-9 * std::fabs(u)) << "the count of the whole run";
}

// Anhydrite turning into gypsum takes two waters per mole of gypsum out of the
// solution: the flow's water falls by that much for each option that hands
// water to the flow (2: the water of all reactions, 3: of the minerals), in
// one pass a step and in the iteration through the flow, which repeats steps.
TEST(ReactionSources, FlowWaterLosesTheWaterThatGypsumBinds) {
    for (const auto& [opt, mode] : {std::pair{2, 2}, std::pair{3, 2}, std::pair{2, 3}, std::pair{3, 0}}) {
        ClosedBlock b;
        b.x = {1e7, 5.8e-3, 0.0, 25.0};
        b.compr = 1e-8;   // the pores give way as the water goes into the gypsum
        BlockSolute sol;
        sol.ico2 = opt;
        sol.mode = mode;
        sol.primaries = "ca+2\nso4-2\n";
        sol.minerals = "anhydrite\ngypsum\n";
        const CaseRun c = run_case(b, sol, gypsum_hydration(), "_h2o_" + std::to_string(opt) + std::to_string(mode));
        ASSERT_GE(c.bal.size(), 2u);
        const double gypsum = last_column(c.dir / "min.tec", "gypsum").at(0) * b.vol;
        const double anhydrite = last_column(c.dir / "min.tec", "anhydrite").at(0) * b.vol;
        const auto pend = pending_sources(c.dir / "savechem");
        ASSERT_EQ(pend.size(), 1u);
        ASSERT_GT(gypsum, 1.0) << "gypsum forms";
        EXPECT_LT(anhydrite, -gypsum) << "from the anhydrite (some of it stays dissolved)";
        const double bound = 2.0 * gypsum * kMwH2O;
        const double change = c.bal.back().water - c.bal.front().water + pend[0].h2o * b.vol;
        EXPECT_NEAR(change, -bound, 5e-3 * bound) << "option " << opt << ", mode " << mode;
    }
}

// With tds_react1 = 1 the flow's salt is the chemistry's dissolved solids:
// the brine's own NaCl and all the halite dissolved, per kg of water.
TEST(ReactionSources, FlowSaltFollowsTheHaliteThatDissolves) {
    ClosedBlock b;
    b.x = {1e7, 5.8e-3, 0.0, 25.0};
    BlockSolute sol;
    sol.ico2 = 0;
    sol.tds = 1;
    sol.primaries = "na+\ncl-\n";
    sol.minerals = "halite\n";
    const CaseRun c = run_case(b, sol, halite_dissolution(0.01), "_salt");
    ASSERT_GE(c.bal.size(), 2u);
    const double halite = -last_column(c.dir / "min.tec", "halite").at(0) * b.vol;   // mol dissolved
    ASSERT_GT(halite, 100.0);
    const double water = c.bal.back().water;
    const double want = kMwNaCl * (0.1 * water + halite);
    EXPECT_NEAR(c.bal.back().salt, want, 0.01 * want);
}

// Calcite dissolving opens pore space and the porosity follows it: the flow's
// fluid takes the new space without gaining or losing mass (its CO2 grows by
// the calcite's carbon only), and the chemistry's dissolved calcium plus its
// calcite keep their sum, whatever the pore volume does in between.
TEST(ReactionSources, PorosityFromTheMineralsKeepsFluidAndSolutes) {
    for (int mode : {2, 0}) {
        ClosedBlock b;
        b.x = {1e7, 0.03, 0.01, 50.0};
        b.compr = 1e-8;
        b.mopr = "0000009400";   // MOPR(8) = 4: the mass balance file
        BlockSolute sol;
        sol.ico2 = 1;
        sol.mode = mode;
        sol.feedback = 1;
        sol.primaries = "ca+2\nhco3-\n";
        sol.minerals = "calcite\n";
        const CaseRun c = run_case(b, sol, kinetic_calcite(), "_phi" + std::to_string(mode));
        ASSERT_GE(c.bal.size(), 2u);
        const double calcite = last_column(c.dir / "min.tec", "calcite").at(0) * b.vol;   // mol gained
        const double dphi = last_column(c.dir / "min.tec", "Poros_Chg").at(0);
        EXPECT_GT(-calcite, 1.0) << "the calcite dissolves";
        EXPECT_GT(dphi, 1e-5) << "and opens pore space";
        const auto pend = pending_sources(c.dir / "savechem");
        ASSERT_EQ(pend.size(), 1u);
        const double released = -calcite * kMwCO2;
        EXPECT_NEAR(c.bal.back().co2 - c.bal.front().co2 + pend[0].co2 * b.vol, released, 1e-3 * released) << mode;
        EXPECT_NEAR(c.bal.back().water, c.bal.front().water, 1e-7 * c.bal.front().water) << mode;
        // the chemistry's own balance of calcium and carbon (dissolved, sorbed,
        // in minerals) closes
        expect_balance_closes(c.dir / "mbalance.out", {"ca+2", "hco3-"}, 1e-6, "mode " + std::to_string(mode));
    }
}

namespace {
// The reaction-heat source of the first reactive step (J), from heatreaction.tec.
double first_step_heat(const fs::path& dir, double t) {
    const PlotFile f = plot_file(dir / "heatreaction.tec");
    const auto it = f.zones.find(t);
    if (it == f.zones.end() || it->second.rows.empty()) {
        ADD_FAILURE() << "no reaction heat at " << t;
        return 0.0;
    }
    return it->second.rows[0].at(f.column("SrcTerm"));
}
}  // namespace

// Halite dissolving takes heat (+3.9 kJ/mol at 25 C, published): in a block
// with a heat equation the flow's heat in place falls by the reaction heat of
// the chemistry, and the temperature by that heat over the heat capacity of
// rock and brine. Without a heat equation the same run ends normally and
// keeps the heat in the reaction-heat file.
TEST(ReactionSources, ReactionHeatCoolsTheBlockOrStaysInTheChemistry) {
    BlockSolute sol;
    sol.ico2 = 0;
    sol.primaries = "na+\ncl-\n";
    sol.minerals = "halite\n";
    ClosedBlock b;
    b.x = {1e7, 5.8e-3, 0.0, 25.0};
    b.thermal = true;
    b.mopr = "000000900001";   // MOPR(12) = 1: mineral reaction heats
    b.tstart_print = b.dt;     // the heat of the first reactive step
    const CaseRun hot = run_case(b, sol, halite_dissolution(0.04), "_heat");
    ASSERT_GE(hot.bal.size(), 3u);
    const double halite = -last_column(hot.dir / "min.tec", "halite").at(0) * b.vol;
    const double q = first_step_heat(hot.dir, b.dt);
    EXPECT_GT(halite, 500.0);
    EXPECT_NEAR(q / halite, -3.9e3, 0.4 * 3.9e3) << "the dissolution enthalpy";
    EXPECT_NEAR(hot.bal.back().heat - hot.bal.front().heat, q, 1e-4 * std::fabs(q));
    // rock 2600 kg/m3 x 1000 J/kg/K over 0.7 m3, brine 4.17 kJ/kg/K
    const double cap = (1.0 - b.por) * b.vol * b.rock_rho * b.rock_cp + hot.bal.back().water * 4170.0;
    const double t1 = read_save(hot.dir / "SAVE").el.at(0).x.at(3);
    EXPECT_NEAR(t1 - 25.0, q / cap, 0.01 * std::fabs(q / cap));

    // two blocks: a heat source on a missing heat equation would land on the
    // next block's water equation
    b.thermal = false;
    b.blocks = 2;
    const CaseRun iso = run_case(b, sol, halite_dissolution(0.04), "_iso");
    EXPECT_NEAR(first_step_heat(iso.dir, b.dt), q, 1e-3 * std::fabs(q));
    b.mopr = "0000009";
    const CaseRun none = run_case(b, sol, halite_dissolution(0.04), "_none");
    const Saved a = read_save(iso.dir / "SAVE"), c = read_save(none.dir / "SAVE");
    ASSERT_EQ(a.el.size(), 2u);
    ASSERT_EQ(c.el.size(), 2u);
    for (std::size_t n = 0; n < 2; ++n)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(a.el[n].x[k], c.el[n].x[k]) << "isothermal flow untouched by the reaction heat, block " << n
                                                  << " variable " << k;
    EXPECT_FALSE(fs::exists(none.dir / "heatreaction.tec"));
}

namespace {

// The last zone of a plot file: every column of its first row, by name.
std::map<std::string, double> last_row(const fs::path& p) {
    const PlotFile f = plot_file(p);
    std::map<std::string, double> m;
    if (f.zones.empty() || f.zones.rbegin()->second.rows.empty()) {
        ADD_FAILURE() << p << ": no rows";
        return m;
    }
    const auto& row = f.zones.rbegin()->second.rows[0];
    for (std::size_t c = 0; c < f.names.size() && c < row.size(); ++c) m[f.names[c]] = row[c];
    return m;
}

struct RestartCase {
    const char* name;
    int what;   // 0 carbon, 1 water, 2 salt, 3 heat, 4 porosity from the minerals
    int opt, mode;
    bool after_first = false;   // restart after the first step rather than half way
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// A run continued half way from its flow and chemical restart files ends in
// the state of the uninterrupted run: the reaction sources of the step that
// ended at the save act on the continued run's first flow step, and its
// previous-time terms hold the fluid with the porosity of the saved flow
// state before the minerals changed it.
class SourcesOverRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(SourcesOverRestart, ContinuedRunEndsInTheUninterruptedState) {
    const RestartCase& rc = GetParam();
    ClosedBlock b;
    BlockSolute sol;
    sol.mode = rc.mode;
    sol.ico2 = rc.opt;
    Chemistry chem;
    if (rc.what == 0) {
        b.gener = "A   1inj 1" + std::string(25, ' ') + "COM3 " + rr(2e-5) + "\n";
        sol.primaries = "ca+2\nhco3-\n";
        sol.minerals = "calcite\n";
        chem = calcite_co2();
    } else if (rc.what == 4) {
        b.x = {1e7, 0.03, 0.01, 50.0};
        b.compr = 1e-8;
        sol.feedback = 1;
        sol.primaries = "ca+2\nhco3-\n";
        sol.minerals = "calcite\n";
        chem = kinetic_calcite();
    } else if (rc.what == 1) {
        b.x = {1e7, 5.8e-3, 0.0, 25.0};
        b.compr = 1e-8;
        sol.primaries = "ca+2\nso4-2\n";
        sol.minerals = "anhydrite\ngypsum\n";
        chem = gypsum_hydration();
    } else {
        b.x = {1e7, 5.8e-3, 0.0, 25.0};
        sol.tds = rc.what == 2 ? 1 : 0;
        sol.primaries = "na+\ncl-\n";
        sol.minerals = "halite\n";
        chem = halite_dissolution(rc.what == 2 ? 0.01 : 0.04);
        if (rc.what == 3) {
            b.thermal = true;
            b.mopr = "000000900001";
        }
    }
    // half way; or after the first step, in which the calcite and the halite
    // react most, when its sources are still to act on the flow
    const double half = rc.after_first ? b.dt : 0.5 * b.timax;
    const CaseRun whole = run_case(b, sol, chem, "_whole");
    ClosedBlock b1 = b;
    b1.timax = half;
    const CaseRun first = run_case(b1, sol, chem, "_first");
    ASSERT_TRUE(fs::exists(first.dir / "savechem"));
    ClosedBlock b2 = b;
    b2.start = false;   // the element from the restart file
    const auto second = reactive_dir(b2.text(), sol.text(), chem.text(), "_second");
    fs::copy_file(first.dir / "SAVE", second / "INCON");
    fs::copy_file(first.dir / "savechem", second / "inchem");
    ASSERT_EQ(run_binary(second), 0) << read_file(second / "screen.txt");

    const Saved a = read_save(whole.dir / "SAVE"), c = read_save(second / "SAVE");
    ASSERT_EQ(a.el.size(), 1u);
    ASSERT_EQ(c.el.size(), 1u);
    const auto& x = a.el[0].x;
    const auto& y = c.el[0].x;
    EXPECT_NEAR(y[0], x[0], 1e-6 * x[0]) << "pressure";
    EXPECT_NEAR(y[1], x[1], 1e-6) << "salt";
    EXPECT_NEAR(y[2], x[2], 1e-6) << "CO2 (10 + gas saturation)";
    EXPECT_NEAR(y[3], x[3], 1e-6 * x[3]) << "temperature";
    const auto qa = last_row(whole.dir / "aqu.tec"), qc = last_row(second / "aqu.tec");
    EXPECT_NEAR(qc.at("pH"), qa.at("pH"), 1e-4);
    for (const auto& [name, v] : qa)
        if (name.rfind("t_", 0) == 0) {
            EXPECT_NEAR(qc.at(name), v, 1e-5 * std::fabs(v)) << name;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Couplings, SourcesOverRestart,
    ::testing::Values(RestartCase{"carbon_option1_mode2", 0, 1, 2}, RestartCase{"carbon_option3_mode3", 0, 3, 3},
                      RestartCase{"carbon_option1_mode2_first_step", 0, 1, 2, true},
                      RestartCase{"carbon_option2_mode2_first_step", 0, 2, 2, true},
                      RestartCase{"carbon_option3_mode2_first_step", 0, 3, 2, true},
                      RestartCase{"carbon_option1_mode0_first_step", 0, 1, 0, true},
                      RestartCase{"carbon_option2_mode1_first_step", 0, 2, 1, true},
                      RestartCase{"carbon_option3_mode3_first_step", 0, 3, 3, true},
                      RestartCase{"water_option2_mode2", 1, 2, 2}, RestartCase{"water_option3_mode0", 1, 3, 0},
                      RestartCase{"water_option2_mode3", 1, 2, 3}, RestartCase{"salt_mode2", 2, 0, 2},
                      RestartCase{"salt_mode0_first_step", 2, 0, 0, true},
                      RestartCase{"heat_mode2", 3, 0, 2}, RestartCase{"heat_mode2_first_step", 3, 0, 2, true},
                      RestartCase{"heat_mode1_first_step", 3, 0, 1, true},
                      RestartCase{"porosity_option1_mode2", 4, 1, 2}, RestartCase{"porosity_option1_mode0", 4, 1, 0}),
    [](const ::testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

// CO2 injected into a closed block over a calcite-bearing brine: the flow
// hands its CO2 to the chemistry at every step (the dissolved CO2 through the
// exchange, the gas through the CO2 partial pressure), and the chemistry's
// balance counts it as gas input (or output, where the exchange takes carbon
// away). Nothing leaves the block, so the balance closes. The chemistry's
// carbon follows the flow's CO2, which grows by the CO2 injected after the
// first step (that of the first step is in the initial inventory) and, with
// the reaction sources on, by what the calcite gave; without them the
// exchange takes the calcite's carbon away again.
TEST(ReactionSources, MassBalanceCountsTheCo2TheFlowHandsTheChemistry) {
    struct Case {
        int opt, mode;
        bool gas;
    };
    const Case cases[] = {{1, 2, true}, {2, 0, true}, {0, 2, true}, {1, 2, false}, {1, 0, false}};
    for (const Case& k : cases) {
        const std::string what = "option " + std::to_string(k.opt) + ", mode " + std::to_string(k.mode) +
                                 (k.gas ? ", gas at the start" : ", brine only at the start");
        ClosedBlock b;
        const double rate = 2e-5;   // kg/s of CO2
        b.gener = "A   1inj 1" + std::string(25, ' ') + "COM3 " + rr(rate) + "\n";
        if (!k.gas) b.x = {1e7, 0.03, 0.005, 50.0};   // 0.5 % CO2 dissolved, no gas until the brine is saturated
        b.mopr = "0000009400";                        // MOPR(8) = 4: the mass balance file
        BlockSolute sol;
        sol.ico2 = k.opt;
        sol.mode = k.mode;
        sol.primaries = "ca+2\nhco3-\n";
        sol.minerals = "calcite\n";
        const CaseRun c = run_case(b, sol, calcite_co2(),
                                   "_handed_" + std::to_string(k.opt) + std::to_string(k.mode) + (k.gas ? "g" : "l"));
        const double injected = rate * b.timax / kMwCO2;   // mol of carbon
        const double later = injected * (1.0 - b.dt / b.timax);
        const double released = -last_column(c.dir / "min.tec", "calcite").at(0) * b.vol;
        const auto rows = last_moles(c.dir / "mbalance.out");
        ASSERT_TRUE(rows.count("hco3-")) << what;
        const BalanceRow& h = rows.at("hco3-");
        EXPECT_NEAR(h.gas_in - h.gas_out, later - (k.opt == 0 ? released : 0.0), 0.03 * injected) << what;
        const auto last = last_balance(c.dir / "mbalance.out");
        EXPECT_LE(std::fabs(last.at("hco3-").second), 0.01 * injected) << what;
        expect_balance_closes(c.dir / "mbalance.out", {"ca+2", "hco3-"}, 1e-6, what);
    }
}
