// The plot files and the time-series files, read back by independent Python
// readers (tests/data/output/check_plot.py, check_series.py).
#include <gtest/gtest.h>

#include "common/fixed_format.hpp"
#include "flow/cycit_parts.hpp"
#include "output_test_fixture.hpp"

namespace {

using namespace kx_output_test;

const std::string& reference_dir() {
    static const std::string dir = [] {
        const std::string d = fresh_dir("files_reference");
        EXPECT_TRUE(python(script("listing_reference.py") + " " + d));
        return d;
    }();
    return dir;
}

std::string num(double v) { return kx::fmt::ES(v, 24, 16); }

std::vector<std::string> split(const std::string& line, const std::string& sep) {
    std::vector<std::string> v;
    std::size_t a = 0;
    for (std::size_t b; (b = line.find(sep, a)) != std::string::npos; a = b + sep.size()) v.push_back(line.substr(a, b - a));
    v.push_back(line.substr(a));
    return v;
}

}  // namespace

// Two print times at level 4 on the structured layout (rows in the order of the
// node order table), then a level ending in 4 or more that is not 4 with an
// element of 14 connections: the vectors are summed from the mesh either way.
TEST(FlowPlotFiles, ReadBackByAPointFormatReader) {
    {
        const std::string dir = fresh_dir("plot_base");
        kx::Run r(dir);
        load_fixture(r, reference_dir() + "/fixture_base.txt");
        r.drv.dop.kdata = 4;
        const double t1 = r.drv.cyc.sumtim, t2 = 2.5 * t1;
        kx::flow::out(r);
        r.drv.cyc.sumtim = t2;
        kx::flow::out(r);
        r.files.flush_all();
        EXPECT_TRUE(python(script("check_plot.py") + " " + dir + " base " + num(t1) + " " + num(t2)));
    }
    {
        const std::string dir = fresh_dir("plot_big");
        kx::Run r(dir);
        load_fixture(r, reference_dir() + "/fixture_big.txt");
        r.drv.dop.kdata = 14;
        kx::flow::out(r);
        r.files.flush_all();
        EXPECT_TRUE(python(script("check_plot.py") + " " + dir + " big " + num(r.drv.cyc.sumtim)));
    }
}

// Three converged steps with every source selected: one row per step in FOFT
// and COFT, two in GOFT (117 items, 100 to a line).
TEST(TimeSeriesFiles, OneRowPerStepReadBackWithCsv) {
    const std::string dir = fresh_dir("series");
    kx::Run r(dir);
    load_fixture(r, reference_dir() + "/fixture_series.txt");
    const auto p1 = r.drv.p1;
    const auto g16 = r.flw.g16;
    const auto compo = r.flw.compo;
    for (i64 s = 1; s <= 3; ++s) {
        r.drv.cyc.kcyc = 100 + s;
        r.drv.cyc.sumtim = 1000.0 * static_cast<double>(s);
        for (i64 i = 1; i <= p1.size(); ++i) r.drv.p1(i) = p1(i) * static_cast<double>(s);
        for (i64 i = 1; i <= g16.size(); ++i) r.flw.g16(i) = g16(i) * static_cast<double>(s);
        for (i64 i = 1; i <= compo.size(); ++i) r.flw.compo(i) = compo(i) * static_cast<double>(s);
        kx::flow::fgtab(r);
    }
    r.files.flush_all();
    EXPECT_TRUE(python(script("check_series.py") + " " + dir + " 3"));
}

// Named GOFT entries are written in block order with the source's element as
// index; when no name matched at the first call the file never gets a line.
TEST(TimeSeriesFiles, NamedSourcesInBlockOrderAndNoneMatched) {
    {
        kx::Run r(fresh_dir("series_named"));
        load_fixture(r, reference_dir() + "/fixture_series.txt");
        auto& g = r.drv.fgt1;
        g.ngoft = 3;
        g.ngoft_found = 2;
        g.goft_index[1] = 11;
        g.goft_index[2] = 0;
        g.goft_index[3] = 2;
        kx::flow::fgtab(r);
        const auto& lines = r.files.get("GOFT").lines();
        ASSERT_EQ(lines.size(), 1u);
        const auto f = split(lines[0], " , ");
        ASSERT_EQ(f.size(), 2u + 2u * 6u);
        EXPECT_EQ(f[2], kx::fmt::I(r.drv.g9(11), 8));
        EXPECT_EQ(f[8], kx::fmt::I(r.drv.g9(2), 8));
        EXPECT_EQ(r.drv.g9(11), 5);
        EXPECT_EQ(r.drv.g9(2), 2);
    }
    {
        kx::Run r(fresh_dir("series_none"));
        load_fixture(r, reference_dir() + "/fixture_series.txt");
        r.drv.fgt1.ngoft = 2;
        r.drv.fgt1.ngoft_found = 0;
        kx::flow::fgtab(r);
        r.drv.fgt1.ngoft_found = 1;
        r.drv.fgt1.goft_index[1] = 3;
        kx::flow::fgtab(r);
        EXPECT_TRUE(!r.files.has("GOFT") || r.files.get("GOFT").records() == 0);
        EXPECT_EQ(r.files.get("FOFT").records(), 2);
    }
}

// Observation lines: a fully liquid-saturated element at 100 deg C reports the
// saturation pressure of water (101.418 kPa in the IAPWS tables) and a
// relative humidity of 1; a dry element reports the partial pressure of the
// vapour in its gas, P times the mole fraction of water.
TEST(ObservationLines, SaturationPressureAndVapourPartialPressure) {
    kx::Run r(fresh_dir("gasobs"));
    load_fixture(r, reference_dir() + "/fixture_series.txt");
    const auto& nn = r.drv.nn;
    auto state1 = [&](i64 n, i64 p, i64 w) -> double& { return r.fl.phase(n, 1, p, w, nn.phase_words); };
    state1(1, 1, 1) = 0.0;           // element 1: no gas
    r.fl.sec(1, 1, nn.nsec - 1) = 100.0;
    r.fl.phase(1, nn.neq + 1, nn.nph, 6, nn.phase_words) = -1234.5;
    state1(3, 1, 1) = 1.0;           // element 3: gas only, 20 % water and 80 % CO2 by mass
    state1(3, 1, nn.nb + 1) = 0.2;
    state1(3, 1, nn.nb + 3) = 0.8;
    r.fl.sec(3, 1, nn.nsec - 1) = 150.0;
    r.drv.p1((3 - 1) * nn.nk1 + 1) = 2.0e5;
    r.drv.steprk2[1] = 1;
    r.drv.steprk2[2] = 3;
    r.drv.steprk2[201] = 2;
    r.drv.cyc.sumtim = 31556900.0 * 2.5;
    kx::flow::observation_lines(r);
    const auto& lines = r.files.get("GASOBS.DAT").lines();
    ASSERT_EQ(lines.size(), 2u);
    auto value = [](const std::string& l, int k) {  // k = 0 time, 1..6 the values
        const int col = k == 0 ? 7 : 21 + 13 * (k - 1) + 1;
        return *kx::fmt::read_real(kx::fmt::field(l, col, k == 0 ? 14 : 12));
    };
    for (const auto& l : lines) {
        EXPECT_EQ(l.size(), 5u + 15u + 6u * 13u);
        EXPECT_DOUBLE_EQ(value(l, 0), 2.5);
    }
    EXPECT_EQ(lines[0].substr(0, 5), r.drv.e1(1));
    EXPECT_EQ(value(lines[0], 2), 0.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 3), 100.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 4), 1.0);
    EXPECT_DOUBLE_EQ(value(lines[0], 5), -1234.5);
    EXPECT_NEAR(value(lines[0], 6), 101418.0, 0.002 * 101418.0);

    const double yw = (0.2 / 18.015) / (0.2 / 18.015 + 0.8 / 44.0095);
    EXPECT_EQ(lines[1].substr(0, 5), r.drv.e1(3));
    EXPECT_DOUBLE_EQ(value(lines[1], 1), 2.0e5);
    EXPECT_NEAR(value(lines[1], 6), 2.0e5 * yw, 1e-4 * 2.0e5 * yw);
    // 150 deg C: 476.16 kPa saturation pressure (IAPWS tables)
    EXPECT_NEAR(value(lines[1], 4), 2.0e5 * yw / 476160.0, 3e-3 * 2.0e5 * yw / 476160.0);
}
