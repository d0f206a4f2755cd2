// When the chemistry's output files are written: the time series at every
// print time and at the end of the run whatever its frequency, the CO2 held
// in the minerals whatever the reaction-source option, and at a stop the
// plot files of the last converged state, with the stop naming the element
// held at a limit of the property correlations.
#include <cmath>
#include <set>

#include "closed_block.hpp"

using namespace kxrun;

namespace {

constexpr double kMwCO2 = 44.0098;   // g/mol

// A 0.5 mol/kg NaCl water at calcite equilibrium at 25 C; in a block at 90 C
// calcite, less soluble when hot, grows.
std::string heated_calcite() {
    std::string water = R"(1  25.0  100.0
'h2o'    1  1.0     1.0     ' '        0.0
'h+'     4  1.0e-7  1.0e-7  ' '        0.0
'ca+2'   2  1.0e-3  1.0e-3  'calcite'  0.0
'na+'    1  0.5     0.5     ' '        0.0
'cl-'    1  0.5     0.5     ' '        0.0
'hco3-'  1  5.0e-3  5.0e-3  ' '        0.0
*
)";
    return "# calcite water heated\ncalcite water heated\n'h2o'  0\n'h+'  0\n'ca+2'  0\n'na+'  0\n'cl-'  0\n'hco3-'  0\n*\n"
           "# aqueous kinetics\n*\n# aqueous complexes\n'oh-'\n'co2(aq)'\n'co3-2'\n'caco3(aq)'\n'cahco3+'\n'nacl(aq)'\n*\n"
           "# minerals\n'calcite'  0  0  0  0\n0.0  0.0  0.0\n*\n# gases\n*\n# surface complexes\n*\n"
           "# species with Kd and decay\n*\n# exchangeable cations\n*\n# waters\n1  1\n" +
           water + water +
           "# mineral zones\n1\n1\n'calcite'  0.05  0\n*\n# gas zones\n*\n# permeability-porosity zones\n*\n"
           "# adsorption zones\n*\n# Kd zones\n*\n# exchange zones\n*\n";
}

ClosedBlock heated_block() {
    ClosedBlock b;
    b.x = {1e7, 0.03, 1e-3, 90.0};   // liquid only, 0.1 % CO2 dissolved
    b.mopr = "00000091";             // eight decimals; MOPR(8) = 1: CO2trap_tim.out
    return b;
}

BlockSolute calcite_solute(int ico2) {
    BlockSolute s;
    s.ico2 = ico2;
    s.primaries = "ca+2\nhco3-\n";
    s.minerals = "calcite\n";
    s.nodes = "A   1";
    return s;
}

// The rows of a time-series file: the column titles, and for each row its
// values after the element name.
struct Series {
    std::vector<std::string> names;
    std::vector<std::vector<double>> rows;
    std::size_t column(const std::string& n) const {
        for (std::size_t c = 0; c < names.size(); ++c)
            if (names[c] == n) return c;
        ADD_FAILURE() << "no column " << n;
        return 0;
    }
};
Series time_series(const fs::path& p) {
    Series s;
    for (const auto& l : read_lines(p)) {
        if (l.rfind("\"ELEM\"", 0) == 0) {
            for (std::size_t a = l.find('"', 6); a != std::string::npos; a = l.find('"', l.find('"', a + 1) + 1))
                s.names.push_back(l.substr(a + 1, l.find('"', a + 1) - a - 1));
        } else if (l.rfind("A   1", 0) == 0) {
            std::istringstream in(l.substr(5));
            std::vector<double> v;
            for (std::string t; in >> t;) v.push_back(real_of(t));
            s.rows.push_back(v);
        }
    }
    return s;
}

std::vector<double> times_of(const Series& s) {
    std::vector<double> t;
    for (const auto& r : s.rows) t.push_back(r.at(0));
    return t;
}

std::vector<double> zone_times(const fs::path& p) {
    std::vector<double> t;
    for (const auto& [time, z] : plot_file(p).zones) t.push_back(time);
    return t;
}

// The times of a plot file's zones are those given, to the nine digits the
// zone line holds.
void expect_times(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-8 * want[k]) << what << " " << k;
}

bool has_line(const fs::path& p, const std::string& text) {
    for (const auto& l : read_lines(p))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// 50 steps of 2000 s, frequency 1000: the time series holds the first 20
// steps, each print time (one off the step grid, one on step 20) and the end
// time, each once; a run that ends on its step count ends its time series and
// plot files with its last step.
TEST(ChemOutputSchedule, TimeSeriesCoversThePrintTimesAndTheEnd) {
    ClosedBlock b = heated_block();
    b.timax = 1e5;
    b.prints = {4e4, 7.1e4};
    const auto dir = reactive_dir(b.text(), calcite_solute(0).text(), heated_calcite(), "_end_time");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    std::vector<double> want;
    for (int k = 0; k <= 20; ++k) want.push_back(2000.0 * k);
    want.push_back(7.1e4);
    want.push_back(1e5);
    EXPECT_EQ(times_of(time_series(dir / "time.tec")), want);
    // CO2trap_tim.out: one line a record, in years
    const auto trap = read_lines(dir / "CO2trap_tim.out");
    ASSERT_EQ(trap.size(), want.size() + 1);
    EXPECT_NEAR(real_of(trap.back().substr(0, 12)), 1e5 / 3.15569e7, 1e-6 * 1e5 / 3.15569e7);
    EXPECT_EQ(zone_times(dir / "min.tec"), (std::vector<double>{0.0, 4e4, 7.1e4, 1e5}));

    b.mcyc = 30;   // ends at 6e4 s, no print time there
    const auto cut = reactive_dir(b.text(), calcite_solute(0).text(), heated_calcite(), "_step_count");
    ASSERT_EQ(run_binary(cut), 0) << read_file(cut / "screen.txt");
    const double end = read_save(cut / "SAVE").time;
    ASSERT_NEAR(end, 6e4, 1e-6);
    want.resize(21);
    want.push_back(end);
    EXPECT_EQ(times_of(time_series(cut / "time.tec")), want);
    for (const char* f : {"min.tec", "aqu.tec", "gas.tec"}) expect_times(zone_times(cut / f), {0.0, 4e4, end}, f);
}

// Calcite grows in a heated block; the CO2 it holds, in kg per m3 of medium,
// is its growth (mol/m3, min.tec) times 44.0098 g/mol in min.tec, time.tec
// and CO2trap_tim.out (a 1 m3 block), without CO2 sources (option 0) as with
// them (option 1).
TEST(ChemOutputSchedule, Co2InMineralsFollowsTheCalciteInEveryOption) {
    std::vector<double> held;
    for (int opt : {0, 1}) {
        const ClosedBlock b = heated_block();
        const auto dir = reactive_dir(b.text(), calcite_solute(opt).text(), heated_calcite(), "_" + std::to_string(opt));
        ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
        const double calcite = last_column(dir / "min.tec", "calcite").at(0);
        const double sm = last_column(dir / "min.tec", "SmCO2").at(0);
        EXPECT_GT(calcite, 0.05) << "the calcite grows, option " << opt;
        EXPECT_NEAR(sm, calcite * kMwCO2 / 1000, 1e-7 * sm) << opt;
        const Series ts = time_series(dir / "time.tec");
        ASSERT_FALSE(ts.rows.empty());
        EXPECT_NEAR(ts.rows.back().at(ts.column("SMco2")), sm, 1e-7 * sm) << opt;
        const auto trap = read_lines(dir / "CO2trap_tim.out");
        ASSERT_GE(trap.size(), 2u);
        EXPECT_NEAR(real_of(trap.back().substr(12, 14)), sm * b.vol, 1e-6 * sm) << opt;
        held.push_back(sm);
    }
    EXPECT_NEAR(held[1], held[0], 1e-3 * held[0]);
}

// Water injected into a closed block raises its pressure to the upper limit
// of the property correlations, 80 MPa; with a smallest step of 1 s the step
// cannot converge. The stop names the element, the limit and its porosity and
// permeability, on the listing and the screen, and the plot files and the
// time series end with the last converged state, the one SAVE holds.
TEST(ChemOutputSchedule, StopAtThePressureLimitSaysWhyAndKeepsTheLastState) {
    ClosedBlock b = heated_block();
    b.dt_min = 1.0;
    b.gener = "A   1inj 1" + std::string(25, ' ') + "COM1 " + rr(1e-3) + rr(1e5) + "\n";
    const auto dir = reactive_dir(b.text(), calcite_solute(0).text(), heated_calcite());
    ASSERT_EQ(run_binary(dir), 2) << read_file(dir / "screen.txt");
    const std::string why = " ELEMENT *A   1* IS HELD AT THE UPPER PRESSURE LIMIT OF THE PROPERTY CORRELATIONS,  8.00000E+07 PA";
    const std::string rock = "      POROSITY  3.00000E-01 (INITIAL  3.00000E-01)   PERMEABILITY  1.00000E-13  1.00000E-13  "
                             "1.00000E-13 M^2";
    for (const char* f : {"flow.out", "screen.txt"}) {
        EXPECT_TRUE(has_line(dir / f, why)) << f;
        EXPECT_TRUE(has_line(dir / f, rock)) << f;
    }
    EXPECT_TRUE(has_line(dir / "flow.out", " NO CONVERGENCE AFTER 25 REDUCTIONS OF TIME STEP SIZE"));
    const Saved sv = read_save(dir / "SAVE");
    ASSERT_GT(sv.time, 0.0);
    ASSERT_EQ(sv.el.size(), 1u);
    for (const char* f : {"min.tec", "aqu.tec", "gas.tec"}) expect_times(zone_times(dir / f), {0.0, sv.time}, f);
    // the pressure of the last converged state, in bar
    EXPECT_NEAR(last_column(dir / "aqu.tec", "P(bar)").at(0), sv.el[0].x[0] / 1e5, 1e-5 * sv.el[0].x[0] / 1e5);
    EXPECT_GT(sv.el[0].x[0], 7.9e7);
    const auto t = times_of(time_series(dir / "time.tec"));
    ASSERT_FALSE(t.empty());
    EXPECT_NEAR(t.back(), sv.time, 1e-7 * sv.time);
    EXPECT_EQ(std::set<double>(t.begin(), t.end()).size(), t.size()) << "a state written twice";
}
