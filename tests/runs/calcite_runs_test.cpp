// Calcite with CO2-charged water, end to end: batch blocks at three
// temperatures against the closed-system equilibrium solved from the log K
// grid of the shipped database; a local-equilibrium dissolution front in a
// column against its mass-balance velocity; a closed column with kinetic
// calcite and cation exchange conserving every component.
#include <cmath>

#include "reactive_case.hpp"
#include "reactive_refs.hpp"

using namespace kxrun;

namespace {

constexpr double kVmCalcite = 0.036934;   // L/mol, molar volume of calcite in the database
constexpr double kCa0 = 1e-6, kC0 = 1e-2;  // totals of the CO2-charged water (mol/kg of water)

const kxref::Database& database() {
    static const kxref::Database db(std::string(KX_SOURCE_DIR) + "/data/thermok.dat");
    return db;
}

// The calcite system; `mineral` is the header and records of calcite, `zones`
// the mineral-zone block, `exchange` the exchange blocks (upper and lower).
std::string calcite_chemistry(const std::string& mineral, const std::string& zones, bool exchange = false) {
    std::string s = R"(# calcite and CO2-charged water
Calcite and CO2-charged water
# primary species
'h2o'    0
'h+'     0
'ca+2'   0
'hco3-'  0
)";
    if (exchange) s += "'na+'    0\n'cl-'    0\n";
    s += R"(*
# aqueous kinetics
*
# aqueous complexes
'oh-'
'co2(aq)'
'co3-2'
'caco3(aq)'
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
)";
    s += exchange ? "1  1\n'na+'  1  1  1.0\n'ca+2'  0  1  0.4\n*\n" : "*\n";
    const std::string extra = exchange ? "'na+'    1  1.0e-3  1.0e-3  ' '  0.0\n'cl-'    1  1.0e-3  1.0e-3  ' '  0.0\n" : "";
    s += "# initial and injection waters\n1  1\n";
    for (int w = 0; w < 2; ++w) {
        s += "# CO2-charged water, charge balanced on H+\n1  25.0  10.0\n";
        s += "'h2o'    1  1.0     1.0     ' '  0.0\n";
        s += "'h+'     4  1.0e-4  1.0e-4  ' '  0.0\n";
        s += "'ca+2'   1  1.0e-6  1.0e-6  ' '  0.0\n";
        s += "'hco3-'  1  1.0e-2  1.0e-2  ' '  0.0\n" + extra + "*\n";
    }
    s += zones;
    s += "# gas zones\n*\n# permeability-porosity zones\n*\n# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n";
    s += exchange ? "1\n1  5.0\n" : "*\n";
    return s;
}

const std::string kEquilibriumCalcite = "'calcite'  0  0  0  0\n0.0  0.0  0.0\n";

std::string calcite_zone(double vf) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6e", vf);
    return std::string("# mineral zones\n1\n1\n'calcite'  ") + b + "  0\n*\n";
}

}  // namespace

TEST(CalciteBatch, BlocksAtThreeTemperaturesReachTheClosedSystemEquilibrium) {
    ReactiveColumn col;
    col.title = "Calcite and CO2-charged water at 25, 60 and 100 C";
    col.temps = {25.0, 60.0, 100.0};
    col.darcy = 0;
    col.dt = 100.0;
    col.timax = 1000.0;
    col.times = {1000.0};
    SoluteInput sol;
    sol.primaries = "ca+2\nhco3-\n";
    sol.minerals = "calcite\n";
    sol.minflag = 0;   // change in mol/m3 of medium
    const double vf = 0.01;
    const auto dir = reactive_dir(col.text(), sol.text(), calcite_chemistry(kEquilibriumCalcite, calcite_zone(vf)));
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");

    const PlotFile aq = plot_file(dir / "aqu.tec"), mn = plot_file(dir / "min.tec");
    const auto ph = snapshot(aq, 1000.0, "pH"), ca = snapshot(aq, 1000.0, "t_ca+2"), c = snapshot(aq, 1000.0, "t_hco3-"),
               rho = snapshot(aq, 1000.0, "Dwat(g_cc)"), dcal = snapshot(mn, 1000.0, "calcite");
    ASSERT_EQ(ph.size(), 3u);
    ASSERT_EQ(dcal.size(), 3u);
    for (std::size_t b = 0; b < 3; ++b) {
        const double t = col.temps[b];
        const kxref::CalciteSystem sys(database(), t);
        // the water is charge balanced on H+: total H+ = total HCO3- - 2 total Ca
        const auto ref = sys.closed(kC0 - 2 * kCa0, kCa0, kC0);
        EXPECT_NEAR(ph[b], ref.ph, 0.001) << t << " C";
        // the plot file gives four decimals
        EXPECT_NEAR(ca[b], ref.tot_ca, 6e-4 * ref.tot_ca) << t << " C";
        EXPECT_NEAR(c[b], ref.tot_c, 6e-4 * ref.tot_c) << t << " C";
        // the calcite dissolved in a block of 1 m3: x per kg of water times the water held
        const double x = ref.tot_ca - kCa0;
        EXPECT_NEAR(-dcal[b], x * col.por * rho[b] * 1000.0, 2e-3 * x * col.por * rho[b] * 1000.0) << t << " C";
    }
    // retrograde solubility: less calcite dissolves in the hotter blocks
    EXPECT_GT(ca[0], ca[1]);
    EXPECT_GT(ca[1], ca[2]);
}

TEST(CalciteFront, DissolutionFrontMovesAtTheMassBalanceVelocity) {
    // one pass of transport and chemistry per step, and the sequential
    // iteration stopped by its pass limit (an even one: a block whose calcite
    // runs out in one pass must not keep it in the next)
    struct Coupling {
        const char* what;
        int mode, passes;
        double tol;
    };
    for (const Coupling& cpl : {Coupling{"one pass", 2, 1, 1e-6}, Coupling{"sequential iteration", 0, 20, 1e-4}}) {
    SCOPED_TRACE(cpl.what);
    ReactiveColumn col;
    col.title = "Calcite dissolution front under CO2-charged water";
    col.darcy = 1e-5;
    col.dt = 100.0;
    col.timax = 3e4;
    col.times = {1.5e4, 3e4};
    SoluteInput sol;
    sol.primaries = "ca+2\nhco3-\n";
    sol.minerals = "calcite\n";
    sol.minflag = 5;   // mol/m3 of medium
    sol.mode = cpl.mode;
    sol.itmax = cpl.passes;
    sol.tol = cpl.tol;
    sol.freq = 1;
    const double vf = 2e-4;
    const auto dir = reactive_dir(col.text(), sol.text(), calcite_chemistry(kEquilibriumCalcite, calcite_zone(vf)),
                                  "_mode" + std::to_string(cpl.mode));
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");

    const PlotFile mn = plot_file(dir / "min.tec"), aq = plot_file(dir / "aqu.tec");
    const double dx = col.length / col.n;
    const auto ref = kxref::CalciteSystem(database(), col.t0).closed(kC0 - 2 * kCa0, kCa0, kC0);
    std::vector<double> pos, expected;
    for (double t : col.times) {
        const auto x = snapshot(mn, t, "X(m)"), m = snapshot(mn, t, "calcite"), rho = snapshot(aq, t, "Dwat(g_cc)");
        ASSERT_GE(m.size(), static_cast<std::size_t>(col.n));
        // calcite at the start (mol/m3 of medium) and the calcium a litre of inflow takes up (mol/m3 of water)
        const double m0 = vf / kVmCalcite * (1 - col.por) * 1000.0;
        const double dc = (ref.tot_ca - kCa0) * rho[0] * 1000.0;
        const double q = col.darcy * col.rho_inj / (1000.0 * rho[0]);
        // the pore water of every block first takes up dc: what is left ahead of the front
        const double m_ahead = m0 - col.por * dc;
        // (ten blocks short of the outlet, whose water keeps its initial composition)
        EXPECT_NEAR(m[static_cast<std::size_t>(col.n) - 10], m_ahead, 2e-3 * m0);
        // Rankine-Hugoniot: v_f = q dc / (m_ahead + por dc) = q dc / m0
        const double front = q * dc / m0 * t;
        double s = -1;
        for (int i = 0; i + 1 < col.n; ++i)
            if (m[i] < 0.5 * m_ahead && m[i + 1] >= 0.5 * m_ahead)
                s = x[i] + (0.5 * m_ahead - m[i]) / (m[i + 1] - m[i]) * (x[i + 1] - x[i]);
        EXPECT_NEAR(s, front, 1.5 * dx) << "t=" << t;
        pos.push_back(s);
        expected.push_back(front);
        // behind the front no calcite is left
        EXPECT_LT(m[static_cast<std::size_t>(front / dx) / 2], 1e-3 * m0);
    }
    // the speed between the two times, free of the offset of the front's shape
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_NEAR((pos[1] - pos[0]) / (expected[1] - expected[0]), 1.0, 0.01);
    // the sequential iteration settles within its pass limit at every step,
    // also where a block's calcite runs out
    const std::vector<int> passes = passes_per_step(dir / "iter.out");
    EXPECT_GE(passes.size(), static_cast<std::size_t>(col.timax / col.dt));
    int most = 0;
    for (int k : passes) most = std::max(most, k);
    EXPECT_LT(most, cpl.passes == 1 ? 2 : cpl.passes);
    }
}
