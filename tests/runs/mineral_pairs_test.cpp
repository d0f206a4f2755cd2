// Anhydrite and gypsum in one rock. Their reactions differ only in water, so
// at equilibrium both are saturated at one water activity only: a chemistry
// that holds both at equilibrium, one of them in the rock, is refused at
// set-up, naming both minerals and their lines, and the remedy the message gives (anhydrite by a rate
// law) turns anhydrite into gypsum with the solid volume following the
// database's molar volumes.
#include <algorithm>
#include <cmath>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

constexpr double kVAnhydrite = 45.940e-6;   // m3/mol, thermok.dat
constexpr double kVGypsum = 74.690e-6;

// The sulphate rock's chemistry, its brine saturated with gypsum;
// `anhydrite` holds anhydrite's mineral records.
std::string sulphate_rock(const std::string& anhydrite, const std::string& zone_tail) {
    const std::string water = "1  25.0  100.0\n"
                              "'h2o'    1  1.0     1.0     ' '  0.0\n"
                              "'h+'     3  1.0e-7  1.0e-7  ' '  0.0\n"
                              "'ca+2'   2  1.0e-2  1.0e-2  'gypsum'  0.0\n"
                              "'so4-2'  4  1.0e-2  1.0e-2  ' '  0.0\n"
                              "'na+'    1  0.1     0.1     ' '  0.0\n"
                              "'cl-'    1  0.1     0.1     ' '  0.0\n*\n";
    return "# chemical system\nanhydrite and gypsum rock\n"
           "'h2o'  0\n'h+'  0\n'ca+2'  0\n'so4-2'  0\n'na+'  0\n'cl-'  0\n*\n"
           "# aqueous kinetics\n*\n# aqueous complexes\n'oh-'\n'caso4(aq)'\n'nacl(aq)'\n*\n"
           "# minerals\n'gypsum'  0  0  0  0\n0.0  0.0  0.0\n" +
           anhydrite +
           "*\n# gases\n*\n# surface complexes\n*\n# species with Kd and decay\n*\n# exchangeable cations\n*\n"
           "# waters\n1  1\n" +
           water + water +
           "# mineral zones\n1\n1\n'gypsum'  0.0  0\n'anhydrite'  0.5  0\n" +
           zone_tail +
           "*\n# gas zones\n*\n# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n"
           "# exchange zones\n*\n";
}

// Line number (1-based) of the line of `text` that starts with `head`.
int line_of(const std::string& text, const std::string& head) {
    const auto at = text.find("\n" + head);
    return at == std::string::npos ? 0 : 2 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

}  // namespace

TEST(MineralPairs, AnhydriteAndGypsumBothAtEquilibriumAreRefusedAtSetUp) {
    // twenty blocks of rock, porosity 0.05, half the solid anhydrite
    ClosedBlock b;
    b.blocks = 20;
    b.por = 0.05;
    b.x = {1e7, 5.8e-3, 0.0, 25.0};
    b.timax = 2e4;
    BlockSolute sol;
    sol.ico2 = 0;
    sol.primaries = "ca+2\nso4-2\n";
    sol.minerals = "anhydrite\ngypsum\n";
    const std::string chem = sulphate_rock("'anhydrite'  0  0  0  0\n0.0  0.0  0.0\n", "");
    const auto dir = reactive_dir(b.text(), sol.text(), chem, "_both_equilibrium");
    EXPECT_EQ(run_binary(dir), 1);
    const int lg = line_of(chem, "'gypsum'  0  0  0  0"), la = line_of(chem, "'anhydrite'  0  0  0  0");
    ASSERT_GT(lg, 0);
    ASSERT_GT(la, lg);
    const std::string screen = read_file(dir / "screen.txt");
    EXPECT_NE(screen.find("Error in chemical.inp, check chemical.out"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Error in file chemical.inp, line " + std::to_string(la) +
                          ", field mineral name: equilibrium minerals gypsum (line " + std::to_string(lg) +
                          ") and anhydrite differ only in water and cannot both be saturated in mineral zone 1; make one of them kinetic"),
              std::string::npos)
        << screen;
    const std::string out = read_file(dir / "chemical.out");
    EXPECT_NE(out.find(" Error: the equilibrium minerals gypsum (line " + std::to_string(lg) + ") and anhydrite (line " +
                       std::to_string(la) + ") differ only in water:\n"
                       "        both cannot be saturated but at one water activity, and mineral zone 1 holds one of them.\n"
                       "        Make one of them kinetic (kinetic flag 1), or leave one out.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Finished reading chemical.inp"), std::string::npos) << "stopped in the zones";
}

// The remedy: anhydrite by a rate law beside gypsum at equilibrium. At 25 C
// gypsum is the stable sulphate in a dilute brine, so the anhydrite that
// dissolves comes back as gypsum, mole for mole (the brine stays saturated
// with gypsum, so its calcium hardly changes), and the pore space shrinks by the difference of
// the molar volumes.
TEST(MineralPairs, KineticAnhydriteTurnsIntoGypsumByTheMolarVolumes) {
    ClosedBlock b;
    b.por = 0.05;
    b.x = {1e7, 5.8e-3, 0.0, 25.0};
    b.dt = 2000.0;
    b.timax = 2e4;
    BlockSolute sol;
    sol.ico2 = 0;
    sol.feedback = 1;
    sol.primaries = "ca+2\nso4-2\n";
    sol.minerals = "anhydrite\ngypsum\n";
    const std::string chem = sulphate_rock(
        "'anhydrite'  1  3  0  0\n"
        "1.0e-6  0  1.0  1.0  14.3  0.0  0.0  0.0\n"
        "1.0e-6  0  1.0  1.0  14.3  0.0  0.0  0.0  1.0e-6  0\n"
        "0.0  0.0  0.0\n",
        "0.0  1000.0  1\n");
    const auto dir = reactive_dir(b.text(), sol.text(), chem, "_kinetic_anhydrite");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const double gypsum = last_column(dir / "min.tec", "gypsum").at(0);         // mol per m3 of medium gained
    const double anhydrite = last_column(dir / "min.tec", "anhydrite").at(0);
    const double dphi = last_column(dir / "min.tec", "Poros_Chg").at(0);
    ASSERT_GT(gypsum, 1.0) << "gypsum forms";
    // the calcium the brine gave up or took stays below 1e-3 of what reacted
    EXPECT_NEAR(gypsum, -anhydrite, 1e-3 * gypsum);
    const double want = -(gypsum * kVGypsum + anhydrite * kVAnhydrite);
    EXPECT_NEAR(dphi, want, 1e-3 * std::abs(want));
    EXPECT_LT(dphi, 0.0);
}
