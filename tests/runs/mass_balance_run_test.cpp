// A closed column in compressible rock (pore compressibility 1e-8 1/Pa),
// heated at one end: the water expands against the closed boundaries, the
// pressure and with it the porosity rise at every step, and the dissolved
// species of two waters mix by diffusion and by the expansion flow. Nothing
// enters or leaves, so the mass balance file must find every component's
// current inventory equal to its initial one.
#include <cmath>

#include "reactive_case.hpp"

using namespace kxrun;

namespace {

// A chemical system of two waters in a closed column: its primaries, the
// exchange block and the exchange zones, and the two waters' records.
std::string column_chemistry(const std::string& title, const std::string& primaries, const std::string& exchange,
                             const std::string& left, const std::string& right, const std::string& exchange_zones) {
    return "# two waters in a closed column\n" + title + "\n# primary species\n'h2o'  0\n'h+'   0\n" + primaries +
           "*\n# aqueous kinetics\n*\n# aqueous complexes\n'oh-'\n*\n# minerals\n*\n# gases\n*\n"
           "# surface complexes\n*\n# species with Kd and decay\n*\n# exchangeable cations\n" + exchange +
           "*\n# initial and injection waters\n2  0\n# left half\n1  25.0  10.0\n"
           "'h2o'  1  1.0      1.0      ' '  0.0\n'h+'   3  1.0e-7   1.0e-7   ' '  0.0\n" + left +
           "*\n# right half\n2  25.0  10.0\n"
           "'h2o'  1  1.0      1.0      ' '  0.0\n'h+'   3  1.0e-7   1.0e-7   ' '  0.0\n" + right +
           "*\n# mineral zones\n*\n# gas zones\n*\n# permeability-porosity zones\n*\n# adsorption zones\n*\n"
           "# Kd zones\n*\n# exchange zones\n" + exchange_zones + "*\n";
}

// Two NaCl waters, one holding bromide.
std::string conservative_chemistry() {
    return column_chemistry("Closed compressible column", "'na+'  0\n'cl-'  0\n'br-'  0\n", "",
                            "'na+'  1  2.0e-2   2.0e-2   ' '  0.0\n'cl-'  1  1.9e-2   1.9e-2   ' '  0.0\n"
                            "'br-'  1  1.0e-3   1.0e-3   ' '  0.0\n",
                            "'na+'  1  2.0e-3   2.0e-3   ' '  0.0\n'cl-'  1  2.0e-3   2.0e-3   ' '  0.0\n"
                            "'br-'  1  1.0e-12  1.0e-12  ' '  0.0\n",
                            "");
}

// Two NaCl-KCl waters over a Na-K exchanger (Gaines-Thomas, K favoured).
std::string exchanging_chemistry() {
    return column_chemistry("Closed compressible column with an exchanger", "'na+'  0\n'k+'   0\n'cl-'  0\n",
                            "1  1\n'na+'  1  1  1.0\n'k+'   0  1  0.2\n",
                            "'na+'  1  2.0e-2   2.0e-2   ' '  0.0\n'k+'   1  2.0e-3   2.0e-3   ' '  0.0\n"
                            "'cl-'  1  2.2e-2   2.2e-2   ' '  0.0\n",
                            "'na+'  1  2.0e-3   2.0e-3   ' '  0.0\n'k+'   1  1.0e-4   1.0e-4   ' '  0.0\n"
                            "'cl-'  1  2.1e-3   2.1e-3   ' '  0.0\n",
                            "1\n1  0.5\n");
}

}  // namespace

namespace {

// The closed column, heated by 200 W at its first block.
ReactiveColumn heated_closed_column(const std::string& title) {
    ReactiveColumn col;
    col.title = title;
    col.n = 20;
    col.length = 0.2;
    col.compr = 1e-8;
    col.thermal = true;
    col.darcy = 0;
    col.outlet = false;
    col.dt = 500.0;
    col.timax = 2e4;
    col.times = {1e4, 2e4};
    col.mopr = "0000009400";   // MOPR(7) = 9 and MOPR(8) = 4: the mass balance file
    col.extra = "GENER\nA   1hot 1" + std::string(25, ' ') + "HEAT " + rr(200.0) + "\n\n";
    return col;
}

}  // namespace

TEST(ClosedSystem, MassBalanceClosesInCompressibleRockWhileThePressureRises) {
    const ReactiveColumn col = heated_closed_column("Closed compressible column heated at one end");
    SoluteInput sol;
    sol.difun = 1e-7;
    sol.primaries = "na+\ncl-\nbr-\n";
    sol.zones = "1  0  0  0  0  0  0  0  0  0\nA  11   9   1   2   0   0   0   0   0   0   0   0   0\n";
    const auto dir = reactive_dir(col.text(), sol.text(), conservative_chemistry());
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");

    // the pressure rose by the expansion of the heated water, and the pore
    // space with it, to the last step
    const Saved sv = read_save(dir / "SAVE");
    ASSERT_EQ(sv.el.size(), static_cast<std::size_t>(col.n));
    EXPECT_NEAR(sv.time, col.timax, 1e-6 * col.timax);
    for (const auto& e : sv.el) {
        EXPECT_GT(e.x[0] - col.p0, 5e4) << e.name;
        EXPECT_NEAR(e.por, col.por * (1.0 + col.compr * (e.x[0] - col.p0)), 1e-5 * col.por) << e.name;
    }

    const auto last = last_balance(dir / "mbalance.out");
    // bromide of the left half: ten blocks of 3.2 L of pore water at 1e-3 mol/kg
    ASSERT_TRUE(last.count("br-"));
    EXPECT_NEAR(last.at("br-").first, 10 * 3.2 * 1e-3, 0.01 * 10 * 3.2 * 1e-3);
    expect_balance_closes(dir / "mbalance.out", {"na+", "cl-", "br-"}, 1e-6);
}


// The same column over an exchanger: the exchanged cations are held per
// litre of pore water, and the pore water's volume grows with the pressure,
// so the exchanger's inventory must follow it for Na and K to close.
TEST(ClosedSystem, ExchangerKeepsItsCationsWhileThePoresWiden) {
    const ReactiveColumn col = heated_closed_column("Closed compressible column with an exchanger");
    SoluteInput sol;
    sol.difun = 1e-7;
    sol.primaries = "na+\nk+\ncl-\n";
    sol.zones = "1  0  0  0  0  1  0  0  0  0\nA  11   9   1   2   0   0   0   1   0   0   0   0   0\n";
    const auto dir = reactive_dir(col.text(), sol.text(), exchanging_chemistry());
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    expect_balance_closes(dir / "mbalance.out", {"na+", "k+", "cl-"}, 1e-6);
}

namespace {

// Gypsum at equilibrium in a 0.1 mol/kg NaCl column, flushed by a dilute
// NaCl water: the gypsum dissolves and calcium, sulphate, sodium and chloride
// leave at the outlet.
std::string gypsum_column_chemistry() {
    return "# gypsum column\nGypsum dissolving in a flushed column\n"
           "'h2o'  0\n'h+'   0\n'ca+2'  0\n'so4-2'  0\n'na+'  0\n'cl-'  0\n*\n# aqueous kinetics\n*\n"
           "# aqueous complexes\n'oh-'\n'caso4(aq)'\n'nacl(aq)'\n*\n"
           "# minerals\n'gypsum'  0  0  0  0\n0.0  0.0  0.0\n*\n# gases\n*\n# surface complexes\n*\n"
           "# species with Kd and decay\n*\n# exchangeable cations\n*\n# initial and injection waters\n1  1\n"
           "1  25.0  10.0\n'h2o'   1  1.0      1.0      ' '  0.0\n'h+'    3  1.0e-7   1.0e-7   ' '  0.0\n"
           "'ca+2'  2  1.0e-2   1.0e-2   'gypsum'  0.0\n'so4-2' 1  1.0e-2   1.0e-2   ' '  0.0\n"
           "'na+'   1  0.1      0.1      ' '  0.0\n'cl-'   1  0.1      0.1      ' '  0.0\n*\n"
           "1  25.0  10.0\n'h2o'   1  1.0      1.0      ' '  0.0\n'h+'    3  1.0e-7   1.0e-7   ' '  0.0\n"
           "'ca+2'  1  1.0e-6   1.0e-6   ' '  0.0\n'so4-2' 1  1.0e-6   1.0e-6   ' '  0.0\n"
           "'na+'   1  1.0e-2   1.0e-2   ' '  0.0\n'cl-'   1  1.0e-2   1.0e-2   ' '  0.0\n*\n"
           "# mineral zones\n1\n1\n'gypsum'  2.0e-4  0\n*\n# gas zones\n*\n# permeability-porosity zones\n*\n"
           "# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
}

SoluteInput gypsum_column_solute(int mode) {
    SoluteInput sol;
    sol.mode = mode;
    sol.itmax = mode == 2 ? 1 : 10;
    sol.difun = 1e-8;
    sol.primaries = "ca+2\nso4-2\nna+\ncl-\n";
    sol.minerals = "gypsum\n";
    return sol;
}

// A 20-block column whose last block drains into an outlet element (`outlet`
// its volume; 0 makes it the first inactive element), or into a well at the
// last block that takes what is injected.
ReactiveColumn gypsum_column(double outlet, bool well, bool minc = false) {
    ReactiveColumn col;
    col.title = "Gypsum column with an outlet";
    col.minc = minc;
    col.n = 20;
    col.length = 0.2;
    col.darcy = 0.0;   // the sources below
    const double rate = 1e-5 * col.area * col.rho_inj;
    col.dt = 200.0;
    col.timax = 1e4;
    col.times = {5e3, 1e4};
    col.mopr = "0000009400";   // MOPR(8) = 4: the mass balance file
    col.outlet = !well;
    col.outlet_volume = outlet;
    col.extra = "GENER\n" + col.source_name(1) + "inj 1" + std::string(25, ' ') + "COM1 " + rr(rate) + rr(1.05e5) + "\n";
    if (well) col.extra += col.source_name(20) + "out 1" + std::string(25, ' ') + "MASS " + rr(-rate) + "\n";
    col.extra += "\n";
    return col;
}

}  // namespace

// What the transport carries into an outlet element whose state is held (a
// boundary element of huge volume, or an inactive element) is the column's
// aqueous output: each component closes as in the same column drained by a
// well at its last block, and the outflow is the well's within the small
// difference of the two outlets.
TEST(OpenColumn, OutflowIntoABoundaryElementIsAqueousOutput) {
    const char* species[] = {"ca+2", "so4-2", "na+", "cl-"};
    for (int mode : {2, 0}) {
        const SoluteInput sol = gypsum_column_solute(mode);
        const std::string m = "_m" + std::to_string(mode);
        const auto well = reactive_dir(gypsum_column(0, true).text(), sol.text(), gypsum_column_chemistry(), "_well" + m);
        ASSERT_EQ(run_binary(well), 0) << read_file(well / "screen.txt");
        expect_balance_closes(well / "mbalance.out", {"ca+2", "so4-2", "na+", "cl-"}, 1e-6, "well" + m);
        const auto by_well = last_moles(well / "mbalance.out");
        for (double outlet : {1e50, 0.0}) {
            const std::string what = (outlet > 0 ? "boundary element" : "inactive element") + m;
            const auto dir = reactive_dir(gypsum_column(outlet, false).text(), sol.text(), gypsum_column_chemistry(),
                                          (outlet > 0 ? "_boundary" : "_inactive") + m);
            ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
            expect_balance_closes(dir / "mbalance.out", {"ca+2", "so4-2", "na+", "cl-"}, 1e-6, what);
            const auto rows = last_moles(dir / "mbalance.out");
            for (const char* s : species) {
                const double q = rows.at(s).aq_out, w = by_well.at(s).aq_out;
                EXPECT_GT(w, 0.05 * (by_well.at(s).aq0 + by_well.at(s).solid0)) << s << " leaves the column, " << what;
                EXPECT_NEAR(q, w, 0.01 * w) << s << ", " << what;
            }
        }
    }
}

// The same on a MINC partition of the column (fractures and two matrix
// shells of each block), its last fractures draining into a zero-volume
// (inactive) outlet element or into a well.
TEST(OpenColumn, MincOutflowIntoAnInactiveElementIsAqueousOutput) {
    const SoluteInput sol = gypsum_column_solute(2);
    const auto well = reactive_dir(gypsum_column(0, true, true).text(), sol.text(), gypsum_column_chemistry(), "_well");
    ASSERT_EQ(run_binary(well), 0) << read_file(well / "screen.txt");
    const auto dir = reactive_dir(gypsum_column(0, false, true).text(), sol.text(), gypsum_column_chemistry(), "_inactive");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    // 20 primary elements in three continua, and the inactive outlet
    ASSERT_EQ(read_save(dir / "SAVE").el.size(), 61u);
    const auto by_well = last_moles(well / "mbalance.out");
    const auto rows = last_moles(dir / "mbalance.out");
    for (const auto& [d, what] : {std::pair{well, "well"}, std::pair{dir, "inactive element"}})
        expect_balance_closes(d / "mbalance.out", {"ca+2", "so4-2", "na+", "cl-"}, 1e-6, what);
    for (const char* s : {"ca+2", "so4-2", "na+", "cl-"}) {
        const double q = rows.at(s).aq_out, w = by_well.at(s).aq_out;
        EXPECT_GT(w, 0.05 * (by_well.at(s).aq0 + by_well.at(s).solid0)) << s << " leaves the column";
        EXPECT_NEAR(q, w, 0.01 * w) << s;
    }
}

namespace {

// Dry CO2 injected at 0.02 kg/s into a closed radial aquifer 1 m thick and
// 50 m wide (12 MPa, 50 C) holding a 5 mol/kg NaCl brine: the brine is
// pushed outward and the last of it evaporates into the CO2 near the well,
// where blocks dry out.
std::string dryout_flow() {
    std::string s = lj("Dry CO2 into a brine: dry-out near the well", 80) + "\n";
    CaseHead h;
    h.rock = "AQUIF";
    h.por = 0.12;
    h.perm = 1e-12;
    h.dt = 100.0;
    h.timax = 2e5;
    h.dep = {12.0e6, 0.226, 0.0, 50.0};   // 5 mol/kg NaCl
    h.mopr = "0000009400";                // MOPR(8) = 4: the mass balance file
    s += h.text();
    // steps that grow from 100 s to 1e4 s
    Param p;
    p.timax = h.timax;
    p.delten = h.dt;
    p.deltmx = 1e4;
    p.dep = h.dep;
    const auto at = s.find("PARAM\n");
    s.replace(at, s.find("REACT\n") - at, p.text());
    s += times_block({1e5, 2e5});
    s += "MESHM\nRZ2D \nRADII\n    1\n" + rr(0.1) + "\nEQUID\n" + ri(4, 5) + std::string(5, ' ') + rr(0.1) + "\nLOGAR\n" +
         ri(12, 5) + std::string(5, ' ') + rr(50.0) + "\nLAYER\n    1\n" + rr(1.0) + "\n\n\n";
    s += "GENER\nA1  1inj 1" + std::string(25, ' ') + "COM3 " + rr(0.02) + "\n\n";
    s += "START\nENDCY\n";
    return s;
}

// The brine: Na, Cl and a little carbon; halite at equilibrium, the salt of
// the dry-out; the flow's CO2 as CO2(g).
std::string dryout_chemistry() {
    return "# brine with halite\nDry-out of a brine\n"
           "'h2o'  0\n'h+'   0\n'na+'  0\n'k+'  0\n'cl-'  0\n'hco3-'  0\n*\n# aqueous kinetics\n*\n"
           "# aqueous complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n*\n"
           "# minerals\n'halite'  0  0  0  1\n0.0  0.0  0.0\n*\n# gases\n'co2(g)'  0\n*\n# surface complexes\n*\n"
           "# species with Kd and decay\n*\n# exchangeable cations\n*\n# initial and injection waters\n1  1\n"
           "1  50.0  120.0\n'h2o'   1  1.0      1.0      ' '  0.0\n'h+'    4  1.0e-7   1.0e-7   ' '  0.0\n"
           "'na+'   1  4.5      4.5      ' '  0.0\n'k+'    1  0.5      0.5      ' '  0.0\n'cl-'   1  5.0      5.0      ' '  0.0\n"
           "'hco3-' 1  1.0e-3   1.0e-3   ' '  0.0\n*\n"
           "1  50.0  120.0\n'h2o'   1  1.0      1.0      ' '  0.0\n'h+'    4  1.0e-7   1.0e-7   ' '  0.0\n"
           "'na+'   1  4.5      4.5      ' '  0.0\n'k+'    1  0.5      0.5      ' '  0.0\n'cl-'   1  5.0      5.0      ' '  0.0\n"
           "'hco3-' 1  1.0e-3   1.0e-3   ' '  0.0\n*\n"
           "# mineral zones\n1\n1\n'halite'  0.0  0\n*\n# gas zones\n1  0\n1\n'co2(g)'  0.0\n*\n"
           "# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
}

}  // namespace

// Blocks that dry out keep what their brine held as a residue (halite takes
// the sodium, the potassium stays with its chloride): the balance counts the
// residue with the current inventory, so that nothing is reported as
// unaccounted for in a domain that nothing leaves. The chemistry's
// saturation threshold is low enough for the drying blocks to go from above
// it to no liquid within a step.
TEST(OpenColumn, DryOutResidueIsPartOfTheCurrentInventory) {
    SoluteInput sol;
    sol.primaries = "na+\nk+\ncl-\nhco3-\n";
    sol.minerals = "halite\n";
    sol.difun = 0.0;
    sol.smin = 1e-6;
    sol.stimax = 20.0;   // the brine concentrates as it dries
    sol.tolch = sol.tolmb = 1e-8;   // what the solve of a nearly dry brine reaches
    const auto dir = reactive_dir(dryout_flow(), sol.text(), dryout_chemistry());
    // Blocks at the edge of drying may end a solve just above its tolerance
    // (exit 3, with the summary); the balance is what is checked here.
    const int status = run_binary(dir);
    ASSERT_TRUE(status == 0 || status == 3) << read_file(dir / "screen.txt");
    const auto rows = last_moles(dir / "mbalance.out");
    ASSERT_TRUE(rows.count("k+"));
    const BalanceRow& k = rows.at("k+");
    EXPECT_GT(k.dry, 1e-6 * k.aq0) << "a residue is left";
    EXPECT_NEAR(rows.at("cl-").dry, k.dry, 1e-3 * k.dry) << "potassium chloride";
    EXPECT_GT(rows.at("na+").solid, 0.0) << "halite";
    expect_balance_closes(dir / "mbalance.out", {"na+", "k+", "cl-"}, 1e-8);
    // the carbon, mostly the flow's CO2 gas, to the chemistry's tolerance
    expect_balance_closes(dir / "mbalance.out", {"hco3-"}, 1e-5);
}
