// A Na-loaded exchanger column flushed by CaCl2 water against the
// chromatographic solution of binary Na-Ca exchange (Gaines-Thomas), and a
// closed column with kinetic calcite and exchange that conserves every
// component while it reacts and mixes by diffusion.
#include <array>
#include <cmath>

#include "reactive_case.hpp"
#include "reactive_refs.hpp"

using namespace kxrun;

namespace {

constexpr double kN = 2e-3;      // normality of both waters (eq/L)
constexpr double kCec = 0.1;     // meq per 100 g of solid
constexpr double kRock = 2.6;    // kg/dm3

std::string exchange_chemistry(const std::string& mineral = "", const std::string& zones = "# mineral zones\n*\n",
                               bool closed = false) {
    std::string s = R"(# Na-Ca exchange
Na-Ca exchange column
# primary species
'h2o'    0
'h+'     0
'na+'    0
'ca+2'   0
'cl-'    0
'hco3-'  0
*
# aqueous kinetics
*
# aqueous complexes
'oh-'
'co2(aq)'
'co3-2'
'cahco3+'
*
# minerals
)" + mineral + R"(*
# gases
*
# surface complexes
*
# species with Kd and decay
*
# exchangeable cations
1  1
'na+'   1  1  1.0
'ca+2'  0  1  0.4
*
# initial and injection waters
)";
    s += closed ? "2  0\n" : "1  1\n";
    s += R"(# NaCl water
1  25.0  10.0
'h2o'    1  1.0     1.0     ' '  0.0
'h+'     3  1.0e-7  1.0e-7  ' '  0.0
'na+'    1  2.0e-3  2.0e-3  ' '  0.0
'ca+2'   1  1.0e-9  1.0e-9  ' '  0.0
'cl-'    1  2.0e-3  2.0e-3  ' '  0.0
'hco3-'  1  1.0e-9  1.0e-9  ' '  0.0
*
)";
    s += closed ? R"(# CO2-charged CaCl2 water
2  25.0  10.0
'h2o'    1  1.0     1.0     ' '  0.0
'h+'     4  1.0e-4  1.0e-4  ' '  0.0
'na+'    1  1.0e-9  1.0e-9  ' '  0.0
'ca+2'   1  1.0e-3  1.0e-3  ' '  0.0
'cl-'    1  2.0e-3  2.0e-3  ' '  0.0
'hco3-'  1  1.0e-2  1.0e-2  ' '  0.0
*
)"
                : R"(# CaCl2 water
1  25.0  10.0
'h2o'    1  1.0     1.0     ' '  0.0
'h+'     3  1.0e-7  1.0e-7  ' '  0.0
'na+'    1  1.0e-9  1.0e-9  ' '  0.0
'ca+2'   1  1.0e-3  1.0e-3  ' '  0.0
'cl-'    1  2.0e-3  2.0e-3  ' '  0.0
'hco3-'  1  1.0e-9  1.0e-9  ' '  0.0
*
)";
    s += zones;
    s += "# gas zones\n*\n# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n";
    char b[64];
    std::snprintf(b, sizeof b, "%.4e", kCec);
    s += std::string("# exchange zones\n1\n1  ") + b + "\n";
    return s;
}

}  // namespace

TEST(ExchangeColumn, CalciumFrontMovesAtTheChromatographicVelocity) {
    ReactiveColumn col;
    col.title = "Na-Ca exchange column flushed by CaCl2 water";
    col.darcy = 1e-5;
    col.dt = 100.0;
    col.timax = 3e4;
    col.times = {1.5e4, 3e4};
    SoluteInput sol;
    sol.primaries = "na+\nca+2\n";
    sol.exchanged = "ca+2\n";
    sol.zones = "1  1  0  0  0  1  0  0  0  0\n";
    const auto dir = reactive_dir(col.text(), sol.text(), exchange_chemistry());
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");

    const PlotFile aq = plot_file(dir / "aqu.tec");
    const double dx = col.length / col.n;
    // exchange capacity per litre of pore water, and the equivalent fractions
    // on either side of the front from the isotherm (the trace amounts of Na
    // in the feed and of Ca in the column water)
    const double Q = kCec * 0.01 * kRock * (1 - col.por) / col.por;
    kxref::Exchange ex;
    ex.k_ca = 0.4;
    const double b_ahead = ex.beta_ca(kN, 1e-9, 1, 1), b_behind = ex.beta_ca(1e-9, kN / 2, 1, 1);
    const double x_ahead = 2e-9 / kN, x_behind = 1.0;
    std::vector<double> pos, expected;
    for (double t : col.times) {
        const auto x = snapshot(aq, t, "X(m)"), na = snapshot(aq, t, "t_na+"), ca = snapshot(aq, t, "t_ca+2"),
                   rho = snapshot(aq, t, "Dwat(g_cc)");
        ASSERT_GE(ca.size(), static_cast<std::size_t>(col.n));
        const double v = col.darcy * col.rho_inj / (1000.0 * rho[0]) / col.por;
        const double front = kxref::Exchange::shock_velocity(v, Q, kN, b_behind - b_ahead, x_behind - x_ahead) * t;
        double s = -1;
        for (int i = 0; i + 1 < col.n; ++i)
            if (ca[i] >= 0.25 * kN && ca[i + 1] < 0.25 * kN)
                s = x[i] + (ca[i] - 0.25 * kN) / (ca[i] - ca[i + 1]) * (x[i + 1] - x[i]);
        EXPECT_NEAR(s, front, 1.5 * dx) << "t=" << t;
        pos.push_back(s);
        expected.push_back(front);
        // the Na displaced from the exchanger comes out ahead of the front at the
        // column's normality; behind the front the water is the feed
        const std::size_t ahead = static_cast<std::size_t>(front / dx) + 8, behind = static_cast<std::size_t>(front / dx) / 2;
        EXPECT_NEAR(na[ahead], kN, 0.01 * kN);
        EXPECT_LT(ca[ahead], 0.01 * kN);
        EXPECT_NEAR(ca[behind], kN / 2, 0.01 * kN);
        EXPECT_LT(na[behind], 0.01 * kN);
    }
    // the speed between the two times, free of the offset of the front's shape
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_NEAR((pos[1] - pos[0]) / (expected[1] - expected[0]), 1.0, 0.01);
}

TEST(ClosedSystem, KineticCalciteAndExchangeConserveEveryComponent) {
    ReactiveColumn col;
    col.title = "Closed column: kinetic calcite, exchange and diffusion";
    col.n = 20;
    col.length = 0.2;
    col.darcy = 0;
    col.outlet = false;
    col.dt = 500.0;
    col.timax = 2e4;
    col.times = {1e4, 2e4};
    col.mopr = "0000009400";   // MOPR(7) = 9: eight decimals in the plot files; MOPR(8) = 4: the mass balance file
    SoluteInput sol;
    sol.mode = 0;            // sequential iteration of transport and chemistry
    sol.itmax = 10;
    sol.tol = 1e-8;
    sol.difun = 1e-7;
    sol.primaries = "na+\nca+2\nhco3-\ncl-\n";
    sol.minerals = "calcite\n";
    sol.exchanged = "na+\nca+2\n";
    sol.iconflag = 1;   // mol per litre of liquid
    sol.minflag = 0;   // change in mol/m3 of medium
    // left half NaCl water, right half CO2-charged CaCl2 water; calcite in the left half
    sol.zones = "1  0  1  0  0  1  0  0  0  0\nA  11   9   1   2   0   0   0   0   1   0   0   0   0\n";
    const std::string kinetic_calcite =
        "'calcite'  1  3  0  0\n1.5e-6  0  1.0  1.0  23.5  0.0  0.0  0.0\n"
        "1.5e-6  0  1.0  1.0  23.5  0.0  0.0  0.0  1.0e-5  0\n0.0  0.0  0.0\n";
    const std::string zones = "# mineral zones\n1\n1\n'calcite'  0.01  0\n0.0  100.0  1\n*\n";
    const auto dir = reactive_dir(col.text(), sol.text(), exchange_chemistry(kinetic_calcite, zones, true));
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    // calcite dissolves in the left half (the right half has none)
    const PlotFile mn = plot_file(dir / "min.tec");
    const auto dm = snapshot(mn, 2e4, "calcite");
    ASSERT_EQ(dm.size(), static_cast<std::size_t>(col.n));
    EXPECT_LT(dm[9], -1e-3);
    EXPECT_EQ(dm[15], 0.0);

    // Every component summed over the column from the plot files: dissolved,
    // exchanged and in calcite, at the start and at the end. The exchanged
    // amounts are printed per litre of liquid times the liquid density, which
    // the file gives to four decimals: that bounds this check to about 1e-5.
    const PlotFile aq = plot_file(dir / "aqu.tec");
    const double V = col.length / col.n * col.area * 1000.0;   // litres per block
    auto inventory = [&](double t) {
        const auto na = snapshot(aq, t, "t_na+"), ca = snapshot(aq, t, "t_ca+2"), c = snapshot(aq, t, "t_hco3-"),
                   cl = snapshot(aq, t, "t_cl-"), xna = snapshot(aq, t, "X_na+"), xca = snapshot(aq, t, "X_ca+2"),
                   sl = snapshot(aq, t, "SatLiq"), rho = snapshot(aq, t, "Dwat(g_cc)"), cal = snapshot(mn, t, "calcite");
        std::array<double, 4> m{};
        for (int i = 0; i < col.n; ++i) {
            const double w = col.por * sl[i] * V;   // litres of liquid
            m[0] += (na[i] + xna[i] / rho[i]) * w;
            m[1] += (ca[i] + xca[i] / rho[i]) * w + cal[i] * V / 1000.0;
            m[2] += c[i] * w + cal[i] * V / 1000.0;
            m[3] += cl[i] * w;
        }
        return m;
    };
    const auto m0 = inventory(0.0), m1 = inventory(2e4);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m1[k], m0[k], 2e-5 * m0[k]) << "component " << k;

    // the balance report of the last print time: Input+Initial and the difference
    // Output+Current - Input+Initial
    expect_balance_closes(dir / "mbalance.out", {"na+", "ca+2", "cl-", "hco3-"}, 1e-10);
}
