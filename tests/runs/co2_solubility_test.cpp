// The flow and the chemistry dissolve the same CO2: one closed block of brine
// under CO2 gas (S_g = 0.3, no reaction sources, no minerals) per point of
// temperature, pressure and salinity, after its first reactive step. The
// chemistry's dissolved carbon (aqu.tec t_hco3-, per kg of water) against the
// flow's dissolved CO2 (flow.out XCO2aq, converted to mol per kg of water).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

constexpr double kMwCO2 = 0.0440098;   // kg/mol, the flow's
constexpr double kMwNaCl = 58.448;     // g/mol, the flow's brine

struct Point {
    double t, p, nacl;   // C, bar, mol/kg water
};

// The chemical system of the block: Na-Cl brine with its carbonate species
// and the gas CO2(g), in the species of the default or the Pitzer database.
std::string chemistry(const Point& k, bool pitzer) {
    const std::string na = rr(std::max(k.nacl, 1e-6));
    std::string s = "# chemical system\nbrine under CO2\n'h2o'  0\n'h+'  0\n'na+'  0\n'cl-'  0\n'hco3-'  0\n*\n";
    s += "# aqueous kinetics\n*\n# aqueous complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n";
    if (!pitzer) s += "'nacl(aq)'\n'nahco3(aq)'\n'naco3-'\n";
    s += "*\n# minerals\n*\n# gases\n'co2(g)'  0\n*\n";
    s += "# surface complexes\n*\n# species with Kd and decay\n*\n# exchangeable cations\n*\n";
    const std::string water = "1  " + rr(k.t) + "  " + rr(k.p) + "\n" +
                              "'h2o'    1  1.0     1.0     ' '  0.0\n"
                              "'h+'     4  1.0e-4  1.0e-4  ' '  0.0\n"
                              "'na+'    1  " + na + "  " + na + "  ' '  0.0\n"
                              "'cl-'    1  " + na + "  " + na + "  ' '  0.0\n"
                              "'hco3-'  1  1.0e-2  1.0e-2  ' '  0.0\n";
    s += "# waters\n1  1\n" + water + "*\n" + water + "*\n";
    s += "# mineral zones\n*\n# gas zones\n1  0\n1\n'co2(g)'  0.0\n*\n";
    s += "# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
    return s;
}

struct Figures {
    double chem = 0, flow = 0;
};

// Runs one block through one reactive step; both figures in mol/kg water.
Figures dissolved(const Point& k, bool pitzer) {
    ClosedBlock b;
    const double xs = k.nacl * kMwNaCl / (1000.0 + k.nacl * kMwNaCl);
    b.x = {k.p * 1e5, xs, 10.3, k.t};
    b.dt = 1000.0;
    b.timax = 1000.0;
    if (pitzer) b.mopr = std::string("0000009") + std::string(13, '0') + "1";   // MOPR(21) = 1
    BlockSolute sol;
    sol.ico2 = 0;
    sol.primaries = "na+\nhco3-\n";
    char tag[64];
    std::snprintf(tag, sizeof tag, "_%s%03.0f_%03.0f_%03.1f", pitzer ? "p" : "", k.t, k.p, k.nacl);
    const auto dir = reactive_dir(b.text(), sol.text(), chemistry(k, pitzer), tag);
    if (pitzer) fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok_pitzer.dat", dir / "thermok.dat",
                              fs::copy_options::overwrite_existing);
    Figures f;
    if (run_binary(dir) != 0) {
        ADD_FAILURE() << tag << ": " << read_file(dir / "screen.txt");
        return f;
    }
    const auto tables = element_tables(dir / "flow.out");
    if (tables.empty() || tables.rbegin()->second.empty()) {
        ADD_FAILURE() << tag << ": no element table in flow.out";
        return f;
    }
    const Row& r = tables.rbegin()->second.front();
    f.flow = r.xco2aq / ((1.0 - r.xnacl - r.xco2aq) * kMwCO2);
    const auto c = last_column(dir / "aqu.tec", "t_hco3-");
    if (c.empty()) ADD_FAILURE() << tag << ": no t_hco3- in aqu.tec";
    else f.chem = c.front();
    return f;
}

// Each point's figures, printed; within 4 % up to 1 mol/kg NaCl, 8 % above.
void expect_agreement(std::initializer_list<Point> points, bool pitzer) {
    for (const Point& k : points) {
        const Figures f = dissolved(k, pitzer);
        const double d = f.chem / f.flow - 1.0;
        std::printf("%6.1f C %6.1f bar %4.1f mol/kg: chemistry %.4f flow %.4f %+.1f %%\n", k.t, k.p, k.nacl, f.chem,
                    f.flow, 100 * d);
        EXPECT_LT(std::fabs(d), k.nacl <= 1.0 ? 0.04 : 0.08) << k.t << " C, " << k.p << " bar, " << k.nacl << " mol/kg";
    }
}

}  // namespace

// Across storage conditions, 25-150 C and up to 300 bar, in fresh water and in
// brines up to 1 mol/kg NaCl the two agree within 4 % (the shipped databases'
// CO2(g) carries a pressure correction fitted to the flow's solubility). At
// 3 mol/kg the chemistry's activity coefficient of dissolved CO2 (Drummond's)
// parts from the flow's salting-out: there the bound is 8 %, and the figure
// of each row is printed.
TEST(Co2Solubility, ChemistryDissolvesWhatTheFlowDissolves) {
    expect_agreement({{45, 10, 0}, {45, 50, 0}, {45, 100, 0}, {45, 200, 0}, {45, 300, 0},
                      {90, 150, 0}, {90, 300, 0}, {150, 100, 0}, {150, 300, 0}, {45, 100, 1},
                      {60, 200, 0.5}, {120, 250, 1}, {45, 100, 3},
                      {50, 126, 1},    // the plume of examples/co2_saline_minerals
                      {104, 300, 0}, {104, 100, 1}},  // where the flow joins its two models
                     false);
}

// The same with the Pitzer database and activity model (MOPR(21) = 1), whose
// CO2(aq) takes its activity coefficient from the ion-interaction parameters.
TEST(Co2Solubility, PitzerChemistryDissolvesWhatTheFlowDissolves) {
    expect_agreement({{45, 10, 0}, {45, 100, 0}, {45, 300, 0}, {90, 300, 0}, {150, 300, 0}, {45, 100, 1},
                      {60, 200, 0.5}, {120, 250, 1}, {45, 100, 3}, {104, 300, 0}},
                     true);
}
