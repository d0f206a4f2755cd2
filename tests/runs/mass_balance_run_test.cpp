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

std::string conservative_chemistry() {
    return R"(# two NaCl waters, one holding bromide
Closed compressible column
# primary species
'h2o'  0
'h+'   0
'na+'  0
'cl-'  0
'br-'  0
*
# aqueous kinetics
*
# aqueous complexes
'oh-'
*
# minerals
*
# gases
*
# surface complexes
*
# species with Kd and decay
*
# exchangeable cations
*
# initial and injection waters
2  0
# left half
1  25.0  10.0
'h2o'  1  1.0      1.0      ' '  0.0
'h+'   3  1.0e-7   1.0e-7   ' '  0.0
'na+'  1  2.0e-2   2.0e-2   ' '  0.0
'cl-'  1  1.9e-2   1.9e-2   ' '  0.0
'br-'  1  1.0e-3   1.0e-3   ' '  0.0
*
# right half
2  25.0  10.0
'h2o'  1  1.0      1.0      ' '  0.0
'h+'   3  1.0e-7   1.0e-7   ' '  0.0
'na+'  1  2.0e-3   2.0e-3   ' '  0.0
'cl-'  1  2.0e-3   2.0e-3   ' '  0.0
'br-'  1  1.0e-12  1.0e-12  ' '  0.0
*
# mineral zones
*
# gas zones
*
# permeability-porosity zones
*
# adsorption zones
*
# Kd zones
*
# exchange zones
*
)";
}

}  // namespace

TEST(ClosedSystem, MassBalanceClosesInCompressibleRockWhileThePressureRises) {
    ReactiveColumn col;
    col.title = "Closed compressible column heated at one end";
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
    for (const char* c : {"na+", "cl-", "br-"}) {
        ASSERT_TRUE(last.count(c)) << c;
        const auto [in, diff] = last.at(c);
        EXPECT_GT(in, 0.0) << c;
        EXPECT_LE(std::fabs(diff), 1e-6 * in) << c;
    }
}

namespace {

// Two NaCl-KCl waters over a Na-K exchanger (Gaines-Thomas, K favoured).
std::string exchanging_chemistry() {
    return R"(# two waters over a Na-K exchanger
Closed compressible column with an exchanger
# primary species
'h2o'  0
'h+'   0
'na+'  0
'k+'   0
'cl-'  0
*
# aqueous kinetics
*
# aqueous complexes
'oh-'
*
# minerals
*
# gases
*
# surface complexes
*
# species with Kd and decay
*
# exchangeable cations
1  1
'na+'  1  1  1.0
'k+'   0  1  0.2
*
# initial and injection waters
2  0
# left half
1  25.0  10.0
'h2o'  1  1.0      1.0      ' '  0.0
'h+'   3  1.0e-7   1.0e-7   ' '  0.0
'na+'  1  2.0e-2   2.0e-2   ' '  0.0
'k+'   1  2.0e-3   2.0e-3   ' '  0.0
'cl-'  1  2.2e-2   2.2e-2   ' '  0.0
*
# right half
2  25.0  10.0
'h2o'  1  1.0      1.0      ' '  0.0
'h+'   3  1.0e-7   1.0e-7   ' '  0.0
'na+'  1  2.0e-3   2.0e-3   ' '  0.0
'k+'   1  1.0e-4   1.0e-4   ' '  0.0
'cl-'  1  2.1e-3   2.1e-3   ' '  0.0
*
# mineral zones
*
# gas zones
*
# permeability-porosity zones
*
# adsorption zones
*
# Kd zones
*
# exchange zones
1
1  0.5
*
)";
}

}  // namespace

// The same column over an exchanger: the exchanged cations are held per
// litre of pore water, and the pore water's volume grows with the pressure,
// so the exchanger's inventory must follow it for Na and K to close.
TEST(ClosedSystem, ExchangerKeepsItsCationsWhileThePoresWiden) {
    ReactiveColumn col;
    col.title = "Closed compressible column with an exchanger";
    col.n = 20;
    col.length = 0.2;
    col.compr = 1e-8;
    col.thermal = true;
    col.darcy = 0;
    col.outlet = false;
    col.dt = 500.0;
    col.timax = 2e4;
    col.times = {1e4, 2e4};
    col.mopr = "0000009400";
    col.extra = "GENER\nA   1hot 1" + std::string(25, ' ') + "HEAT " + rr(200.0) + "\n\n";
    SoluteInput sol;
    sol.difun = 1e-7;
    sol.primaries = "na+\nk+\ncl-\n";
    sol.zones = "1  0  0  0  0  1  0  0  0  0\nA  11   9   1   2   0   0   0   1   0   0   0   0   0\n";
    const auto dir = reactive_dir(col.text(), sol.text(), exchanging_chemistry());
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const auto last = last_balance(dir / "mbalance.out");
    for (const char* c : {"na+", "k+", "cl-"}) {
        ASSERT_TRUE(last.count(c)) << c;
        const auto [in, diff] = last.at(c);
        EXPECT_GT(in, 0.0) << c;
        EXPECT_LE(std::fabs(diff), 1e-6 * in) << c;
    }
}
