// The reactive sample problems run as they stand and show what their READMEs
// tell the user to look for.
#include <algorithm>
#include <cmath>

#include "reactive_case.hpp"

using namespace kxrun;

namespace {

fs::path reactive_example(const std::string& name) {
    const fs::path dir = scratch();
    for (const char* f : {"flow.inp", "solute.inp", "chemical.inp"})
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "examples" / name / f, dir / f);
    fs::copy_file(fs::path(KX_SOURCE_DIR) / "data" / "thermok.dat", dir / "thermok.dat");
    return dir;
}

double max_of(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

TEST(ReactiveExamples, DolomiteFormsBehindTheCalciteFront) {
    const auto dir = reactive_example("calcite_dolomite_column");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const PlotFile mn = plot_file(dir / "min.tec"), aq = plot_file(dir / "aqu.tec");
    double last_front = 0;
    for (double t : {7000.0, 14000.0, 21000.0}) {
        const auto x = snapshot(mn, t, "X(m)"), cal = snapshot(mn, t, "calcite"), dol = snapshot(mn, t, "dolomite"),
                   ca = snapshot(aq, t, "t_ca+2");
        ASSERT_GE(cal.size(), 100u);
        std::size_t f = 0;
        while (f < 100 && cal[f] < 0.5 * cal[99]) ++f;
        ASSERT_LT(f, 100u);
        // the front advances; dolomite lies behind it, none ahead; Ca runs ahead in a peak
        EXPECT_GT(x[f], last_front + 0.02) << t;
        last_front = x[f];
        EXPECT_GT(max_of(dol), 0.1) << t;
        EXPECT_LT(dol[std::min<std::size_t>(f + 5, 99)], 0.01 * max_of(dol)) << t;
        EXPECT_GT(max_of(ca), 4 * 1.23e-4) << t;
    }
}

TEST(ReactiveExamples, PotassiumPeakRunsAheadOfTheCalciumFront) {
    const auto dir = reactive_example("exchange_column");
    ASSERT_EQ(run_binary(dir), 0) << read_file(dir / "screen.txt");
    const PlotFile aq = plot_file(dir / "aqu.tec");
    const auto x = snapshot(aq, 1e4, "X(m)"), k = snapshot(aq, 1e4, "t_k+"), ca = snapshot(aq, 1e4, "t_ca+2"),
               na = snapshot(aq, 1e4, "t_na+");
    ASSERT_GE(k.size(), 50u);
    const std::size_t kmax = static_cast<std::size_t>(std::max_element(k.begin(), k.begin() + 50) - k.begin());
    EXPECT_GT(k[kmax], 4 * 2e-4);
    // the Ca front at the chromatographic velocity: 3.1e-5 / (1 + 5.5 / 1.2) m/s
    std::size_t f = 0;
    while (f < 50 && ca[f] > 3e-4) ++f;
    EXPECT_NEAR(x[f], 3.125e-5 / (1 + 5.525 / 1.2) * 1e4, 0.01);
    EXPECT_GT(x[kmax], x[f]);
    EXPECT_NEAR(na[49], 1e-3, 1e-5);
    // the final water of the time-series block, in the layout of a water of chemical.inp
    const auto dump = read_lines(dir / "chdump.out");
    auto at = std::find(dump.begin(), dump.end(), "# Grid block: A  50");
    ASSERT_NE(at, dump.end());
    bool calcium = false;
    for (auto l = at; l != dump.end() && *l != "*"; ++l)
        if (l->rfind("ca+2", 0) == 0) {
            std::istringstream in(l->substr(16));
            int icon = 0;
            std::string guess, total;
            in >> icon >> guess >> total;
            // the block's total at the end, as the plot file gives it (four decimals)
            const double last = snapshot(aq, 6e4, "t_ca+2")[49];
            EXPECT_NEAR(real_of(total), last, 1e-4 * last);
            calcium = true;
        }
    EXPECT_TRUE(calcium);
}
