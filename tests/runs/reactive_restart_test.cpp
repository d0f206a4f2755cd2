// A reactive run (calcite dissolving in a column) continued half way from its
// flow and chemical restart files ends in the state of the uninterrupted run;
// the same run on 1 and on 8 threads writes the same plot files.
#include <cmath>

#include "reactive_case.hpp"

using namespace kxrun;

namespace {

ReactiveColumn front_column(double timax) {
    ReactiveColumn col;
    col.title = "Calcite dissolution front, restart and thread checks";
    col.darcy = 1e-5;
    col.dt = 100.0;
    col.timax = timax;
    col.times = {timax};
    col.mopr = "0000009";   // MOPR(7) = 9: eight decimals in the plot files
    return col;
}

// mode 0: sequential iteration of transport and chemistry (up to 5 passes);
// mode 2: one pass per step
SoluteInput front_solute(int mode) {
    SoluteInput sol;
    sol.mode = mode;
    sol.itmax = 5;
    sol.tol = 1e-8;
    sol.primaries = "h+\nca+2\nhco3-\n";
    sol.minerals = "calcite\n";
    return sol;
}

std::string front_chemistry() {
    return R"(# calcite and CO2-charged water
Calcite and CO2-charged water
'h2o'    0
'h+'     0
'ca+2'   0
'hco3-'  0
*
# aqueous kinetics
*
# aqueous complexes
'oh-'
'co2(aq)'
'co3-2'
'caco3(aq)'
'cahco3+'
*
# minerals: calcite at equilibrium
'calcite'  0  0  0  0
0.0  0.0  0.0
*
# gases
*
# surface complexes
*
# species with Kd and decay
*
# exchangeable cations
*
# waters
1  1
1  25.0  10.0
'h2o'    1  1.0     1.0     ' '  0.0
'h+'     4  1.0e-4  1.0e-4  ' '  0.0
'ca+2'   1  1.0e-6  1.0e-6  ' '  0.0
'hco3-'  1  1.0e-2  1.0e-2  ' '  0.0
*
1  25.0  10.0
'h2o'    1  1.0     1.0     ' '  0.0
'h+'     4  1.0e-4  1.0e-4  ' '  0.0
'ca+2'   1  1.0e-6  1.0e-6  ' '  0.0
'hco3-'  1  1.0e-2  1.0e-2  ' '  0.0
*
# mineral zones
1
1
'calcite'  2.0e-4  0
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

// The zone of a plot file at time t: every value of every row.
std::vector<std::vector<double>> rows_at(const fs::path& p, double t) {
    const PlotFile f = plot_file(p);
    auto it = f.zones.find(t);
    if (it == f.zones.end()) {
        ADD_FAILURE() << p << ": no zone at " << t;
        return {};
    }
    return it->second.rows;
}

}  // namespace

// One pass of transport and chemistry per step (mode 2); the sequential
// iteration to its limit of five passes at every step (mode 0, tolerance 1e-8:
// the steps the limit stops are repeated as well as the converged ones); the
// same re-solving only the blocks not yet converged (mode 1); and the
// iteration through the flow, whose rejected steps are repeated (mode 3).
class ReactiveRestart : public ::testing::TestWithParam<int> {};

TEST_P(ReactiveRestart, RunContinuedFromItsRestartFilesEndsInTheUninterruptedState) {
    const int mode = GetParam();
    const double tend = 2e4, thalf = 1e4;
    const auto whole = reactive_dir(front_column(tend).text(), front_solute(mode).text(), front_chemistry(), "_whole");
    const auto first = reactive_dir(front_column(thalf).text(), front_solute(mode).text(), front_chemistry(), "_first");
    ASSERT_EQ(run_binary(whole), 0) << read_file(whole / "screen.txt");
    ASSERT_EQ(run_binary(first), 0) << read_file(first / "screen.txt");
    ASSERT_TRUE(fs::exists(first / "savechem"));
    auto col = front_column(tend);
    col.start = false;   // every element from the restart file
    const auto second = reactive_dir(col.text(), front_solute(mode).text(), front_chemistry(), "_second");
    fs::copy_file(first / "SAVE", second / "INCON");
    fs::copy_file(first / "savechem", second / "inchem");
    ASSERT_EQ(run_binary(second), 0) << read_file(second / "screen.txt");

    // The continued run takes the same steps from the state the restart files
    // carry to eight (the concentrations) and fifteen (the minerals) digits.
    // The fixed outlet block (the last row) is never solved: the restart
    // rebuilds its totals from its speciated concentrations, which differ from
    // its given totals by the speciation's tolerance.
    for (const char* file : {"aqu.tec", "min.tec"}) {
        const auto a = rows_at(whole / file, tend), b = rows_at(second / file, tend);
        ASSERT_EQ(a.size(), b.size()) << file;
        ASSERT_FALSE(a.empty()) << file;
        for (std::size_t i = 0; i + 1 < a.size(); ++i) {
            ASSERT_EQ(a[i].size(), b[i].size());
            for (std::size_t k = 0; k < a[i].size(); ++k)
                EXPECT_NEAR(a[i][k], b[i][k], 1e-6 * std::fabs(a[i][k]) + 1e-14) << file << " row " << i << " column " << k;
        }
    }
    // the front has moved in the second half
    const auto m = rows_at(whole / "min.tec", tend);
    EXPECT_LT(m.front().back(), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(CouplingModes, ReactiveRestart, ::testing::Values(2, 0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return "mode" + std::to_string(i.param); });

TEST(ReactiveThreads, OneAndEightThreadsWriteTheSamePlotFiles) {
    const auto one = reactive_dir(front_column(2e3).text(), front_solute(0).text(), front_chemistry(), "_1");
    const auto eight = reactive_dir(front_column(2e3).text(), front_solute(0).text(), front_chemistry(), "_8");
    ASSERT_EQ(run_binary(one, 1), 0) << read_file(one / "screen.txt");
    ASSERT_EQ(run_binary(eight, 8), 0) << read_file(eight / "screen.txt");
    for (const char* file : {"aqu.tec", "min.tec", "iter.out"}) {
        const std::string a = read_file(one / file), b = read_file(eight / file);
        EXPECT_FALSE(a.empty()) << file;
        EXPECT_TRUE(a == b) << file << " differs between 1 and 8 threads";
    }
}
