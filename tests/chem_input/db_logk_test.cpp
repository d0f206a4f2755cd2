#include <unistd.h>
#include "chem_input/db_logk.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "chem_input/db_common.hpp"
#include "common/messages.hpp"

namespace ci = kx::chem_input;

namespace {

const std::vector<double> kGrid = {0.0, 25.0, 60.0, 100.0, 150.0, 200.0, 250.0, 300.0};

// Analytic expressions of Plummer and Busenberg (1982), Geochim. Cosmochim.
// Acta 46, 1011-1040, in log10 T form: A + B T + C/T + D log10 T + E/T^2.
struct Analytic {
    const char* name;
    double a, b, c, d, e;
    double at(double tk) const { return a + b * tk + c / tk + d * std::log10(tk) + e / (tk * tk); }
};
const Analytic kPublished[] = {
    {"calcite", -171.9065, -0.077993, 2839.319, 71.595, 0.0},
    {"co2(aq)+h2o=hco3-+h+", -356.3094, -0.06091964, 21834.37, 126.8339, -1684915.0},
    {"co2(g)=co2(aq)", 108.3865, 0.01985076, -6919.53, -40.45154, 669365.0},
};

std::unique_ptr<kx::Run> make_run(double tmin = 0.0, double tmax = 300.0) {
    const auto dir = std::filesystem::temp_directory_path() / ("kx_db_logk_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto r = std::make_unique<kx::Run>(dir.string());
    ci::size_db_tables(r->chin);
    r->chin.tempvars(1) = tmin;
    r->chin.tempvars(2) = tmax;
    static std::ostringstream sink;
    r->screen = &sink;
    return r;
}

std::vector<std::string> log_lines(kx::Run& r) { return ci::runlog(r).lines(); }

bool log_has(kx::Run& r, const std::string& s) {
    for (const auto& l : log_lines(r))
        if (l.find(s) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(LogkFit, PublishedExpressionsReproducedOverZeroTo300C) {
    for (const auto& p : kPublished) {
        std::vector<double> row;
        for (double t : kGrid) row.push_back(p.at(t + 273.15));
        std::vector<double> c(6, 0.0);
        const auto f = ci::fit_logk(kGrid, row, 8, 5, c);
        ASSERT_EQ(f.info, 0) << p.name;
        EXPECT_EQ(f.nterms, 5);
        for (double t = 0.0; t <= 300.0; t += 5.0)
            EXPECT_NEAR(ci::logk5(c, t + 273.15), p.at(t + 273.15), 0.01) << p.name << " at " << t;
    }
    // The expressions themselves give the published 25 C values.
    EXPECT_NEAR(kPublished[0].at(298.15), -8.480, 0.001);
    EXPECT_NEAR(kPublished[1].at(298.15), -6.352, 0.001);
    EXPECT_NEAR(kPublished[2].at(298.15), -1.468, 0.001);
}

TEST(LogkFit, KnownFiveTermCurveFromItsGridValuesWithGaps) {
    // A five-term curve in the fitted form, all terms non-zero.
    const std::vector<double> c0 = {-20.0, 130.0, -0.012, -5800.0, 2.5e5};
    std::vector<double> row;
    for (double t : kGrid) row.push_back(ci::logk5(c0, t + 273.15));
    row[2] = ci::LOGK_MISSING;   // a missing value is left out of the fit
    std::vector<double> c(5, 0.0);
    const auto f = ci::fit_logk(kGrid, row, 8, 5, c);
    ASSERT_EQ(f.info, 0);
    EXPECT_EQ(f.nvalid, 7);
    for (double t = 0.0; t <= 300.0; t += 10.0)
        EXPECT_NEAR(ci::logk5(c, t + 273.15), ci::logk5(c0, t + 273.15), 1e-6) << t;
}

TEST(LogkFit, FewerPointsFitFewerTerms) {
    const auto T = [](double t) { return t + 273.15; };
    // Two points: c1 ln T + c2 through both.
    {
        std::vector<double> row(8, ci::LOGK_MISSING);
        row[1] = 2.0;
        row[5] = -1.0;
        std::vector<double> c(5, 9.0);
        const auto f = ci::fit_logk(kGrid, row, 8, 5, c);
        EXPECT_EQ(f.nterms, 2);
        EXPECT_NEAR(c[0] * std::log(T(25.0)) + c[1], 2.0, 1e-9);
        EXPECT_NEAR(c[0] * std::log(T(200.0)) + c[1], -1.0, 1e-9);
        EXPECT_EQ(c[2], 0.0);
        EXPECT_EQ(c[3], 0.0);
        EXPECT_EQ(c[4], 0.0);
    }
    // Values only at the first three temperatures: ln T, 1 and T.
    {
        const std::vector<double> c0 = {1.5, -4.0, 0.02, 0.0, 0.0};
        std::vector<double> row(8, ci::LOGK_MISSING);
        for (int i = 0; i < 3; ++i) row[static_cast<std::size_t>(i)] = ci::logk5(c0, T(kGrid[static_cast<std::size_t>(i)]));
        std::vector<double> c(5, 0.0);
        const auto f = ci::fit_logk(kGrid, row, 8, 5, c);
        EXPECT_EQ(f.nterms, 3);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[static_cast<std::size_t>(j)], c0[static_cast<std::size_t>(j)], 1e-6);
        EXPECT_EQ(c[3], 0.0);
        EXPECT_EQ(c[4], 0.0);
    }
}

TEST(LogkFit, ConstantSingleMissingAndSingular) {
    std::vector<double> c(5, 7.0);
    // All equal: constant.
    auto f = ci::fit_logk(kGrid, std::vector<double>(8, -3.25), 8, 5, c);
    EXPECT_EQ(f.kind, ci::FitKind::constant);
    EXPECT_EQ(c, (std::vector<double>{0.0, -3.25, 0.0, 0.0, 0.0}));
    // One valid value among markers.
    std::vector<double> one(8, ci::LOGK_MISSING);
    one[4] = 1.75;
    one[6] = ci::LOGK_NODATA;
    f = ci::fit_logk(kGrid, one, 8, 5, c);
    EXPECT_EQ(f.kind, ci::FitKind::single);
    EXPECT_EQ(c, (std::vector<double>{0.0, 1.75, 0.0, 0.0, 0.0}));
    // Only markers: nothing valid, and a row of 999.0 is no constant log K.
    f = ci::fit_logk(kGrid, std::vector<double>(8, ci::LOGK_NODATA), 8, 5, c);
    EXPECT_EQ(f.nvalid, 0);
    // Two values at one temperature: the normal matrix is singular.
    const std::vector<double> dup = {25.0, 25.0};
    f = ci::fit_logk(dup, std::vector<double>{1.0, 2.0}, 2, 5, c);
    EXPECT_NE(f.info, 0);
    EXPECT_TRUE(f.equal_temperatures);
    EXPECT_FALSE(f.not_finite);
    for (double x : c) EXPECT_TRUE(std::isfinite(x));
    // Finite values so large that the normal equations overflow: no curve.
    std::vector<double> huge(8, 1.0);
    huge[2] = 1.7e308;
    huge[5] = -1.7e308;
    f = ci::fit_logk(kGrid, huge, 8, 5, c);
    EXPECT_NE(f.info, 0);
    EXPECT_TRUE(f.not_finite);
    EXPECT_FALSE(f.equal_temperatures);
    for (double x : c) EXPECT_EQ(x, 0.0);
    // the stop says which, and names the database and the row's line when given
    auto r = make_run();
    try {
        ci::regression_logk(*r, dup, std::vector<double>{1.0, 2.0}, 5, 2, c, "calcite", {"thermok.dat", 38});
        ADD_FAILURE() << "no stop";
    } catch (const kx::RunStop& e) {
        EXPECT_EQ(std::string(e.what()), "Error in file thermok.dat, line 38, field log K: singular log(K) fit (two "
                                         "temperatures of the grid are equal) for: calcite");
    }
    EXPECT_TRUE(log_has(*r, " Error: singular log(K) fit (two temperatures of the grid are equal) for: calcite"));
}

TEST(LogkRoutines, RowCheckAndEchoes) {
    auto r = make_run();
    // One present value: caution, row filled with it, constant fit.
    std::vector<double> row(8, ci::LOGK_MISSING);
    row[3] = -2.5;
    ci::evaluate_logk(*r, row, 8, "gypsum");
    EXPECT_TRUE(log_has(*r, "      * Caution! Constant log(K) is used with temperature: gypsum"));
    EXPECT_EQ(row, std::vector<double>(8, -2.5));
    std::vector<double> c(5, 0.0);
    ci::regression_logk(*r, kGrid, row, 5, 8, c, "gypsum");
    EXPECT_EQ(c, (std::vector<double>{0.0, -2.5, 0.0, 0.0, 0.0}));
    const auto lines = log_lines(*r);
    // Label and name in 32 columns, then F10.4 values.
    EXPECT_EQ(lines.front(), "     log(K) gypsum" + std::string(14, ' ') +
                                 "  500.0000  500.0000  500.0000   -2.5000  500.0000  500.0000  500.0000  500.0000");
    std::string fitted = "       fitted data" + std::string(14, ' ');
    for (int i = 0; i < 8; ++i) fitted += "   -2.5000";
    EXPECT_EQ(lines.back(), fitted);

    // Incomplete row: note, row unchanged.
    std::vector<double> gap = {1, 2, ci::LOGK_MISSING, 4, 5, 6, 7, 8};
    ci::evaluate_logk(*r, gap, 8, "x");
    EXPECT_TRUE(log_has(*r, "      * Incomplete log(K) data with temperature is extrapolated by fitting: x"));
    EXPECT_EQ(gap[2], ci::LOGK_MISSING);

    // No present value, also when the only non-500 entry is the 999 marker.
    for (double marker : {ci::LOGK_MISSING, ci::LOGK_NODATA}) {
        std::vector<double> none(8, ci::LOGK_MISSING);
        none[5] = marker;
        EXPECT_THROW(ci::evaluate_logk(*r, none, 8, "nodata"), kx::RunStop);
    }
    EXPECT_TRUE(log_has(*r, " Stop! Log(K) values are not available: nodata"));

    // Singular fit is an error, not silent non-finite coefficients.
    const std::vector<double> dup = {25.0, 25.0, 50.0};
    EXPECT_THROW(ci::regression_logk(*r, dup, std::vector<double>{1.0, 2.0, 3.0}, 5, 3, c, "dup"), kx::RunStop);
}

TEST(LogkRoutines, EchoOfLongRowsWrapsAfterEightValues) {
    auto r = make_run(0.0, 100.0);
    std::vector<double> temps, row;
    for (int i = 0; i < 10; ++i) {
        temps.push_back(10.0 * i);
        row.push_back(1.0);
    }
    ci::evaluate_logk(*r, row, 10, "q");
    std::vector<double> c(5, 0.0);
    ci::regression_logk(*r, temps, row, 5, 10, c, "q");
    const auto lines = log_lines(*r);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], std::string(32, ' ') + "    1.0000    1.0000");
    EXPECT_EQ(lines[3], "       fitted data" + std::string(14, ' ') + "    1.0000    1.0000");
}

TEST(LogkRoutines, ClampAndOscillationCheck) {
    auto r = make_run(25.0, 200.0);
    const std::vector<double> c = {0.0, 1.0, 0.01, 0.0, 0.0};
    EXPECT_DOUBLE_EQ(ci::fak2(*r, c, 300.0), 1.0 + 0.01 * (200.0 + 273.15));
    EXPECT_DOUBLE_EQ(ci::fak2(*r, c, -10.0), 1.0 + 0.01 * (25.0 + 273.15));
    // A straight line in T is never flagged.
    ci::evaluate_regression(*r, c);
    EXPECT_FALSE(log_has(*r, "may oscillate"));
    // Range of 2 C or less: no check at all.
    EXPECT_FALSE(ci::oscillation(std::vector<double>{50, 0, 0, -1e5, 3e7}, 25.0, 27.0));

    // A wiggle: the slope vanishes at 320 K and 400 K (c3 (T-320)(T-400)(T-1000)
    // is T^3 times the slope), so the curvature changes sign between them where
    // -c1 T^2 + 2 c4 T + 6 c5 = 0.
    const double c1 = -17.2, c3 = 0.01, c4 = -8480.0, c5 = 640000.0;
    const std::vector<double> w = {c1, 0.0, c3, c4, c5};
    const double root = (-2 * c4 - std::sqrt(4 * c4 * c4 + 24 * c1 * c5)) / (-2 * c1);  // kelvin
    ASSERT_GT(root, 320.0);
    ASSERT_LT(root, 400.0);
    const auto o = ci::oscillation(w, 0.0, 300.0);
    ASSERT_TRUE(o);
    EXPECT_GT(o->inflection + 273.15, root);
    EXPECT_LE(o->inflection + 273.15, root + 5.0);
    r->chin.tempvars(1) = 0.0;
    r->chin.tempvars(2) = 300.0;
    ci::evaluate_regression(*r, w);
    EXPECT_TRUE(log_has(*r, "      * Log(K) regression equation may oscillate at:"));
}
