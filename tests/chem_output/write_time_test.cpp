// The time-series files of a hand-filled three-block system: reviewed golden
// files of both layouts, read back by a reader of the columns, and the rules
// of the concentration columns.
#include <gtest/gtest.h>

#include <cstdlib>

#include "chem_output/write_time.hpp"
#include "plot_fixture.hpp"

namespace kx {
namespace {

const std::filesystem::path GOLDEN = std::filesystem::path(KX_TEST_DATA) / "chem_output" / "plot";
const std::string READER = std::string(KX_TEST_DATA) + "/chem_output/read_plot.py";

void check_golden(test::ChemRun& c, const char* file, const std::string& tag, i64 blocks) {
    c.r->files.flush_all();
    const auto got = c.dir / file;
    const auto want = GOLDEN / (tag + "." + file);
    if (std::getenv("KX_UPDATE_GOLDEN")) std::filesystem::copy_file(got, want, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(test::slurp_file(got), test::slurp_file(want)) << tag;
    if (blocks > 0) {
        const std::string cmd = "python3 " + READER + " series:" + got.string() + ":" + std::to_string(blocks);
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
}

void choose_blocks(Run& r, i64 naq) {
    auto& w = r.chin.wricon;
    w(2) = 3;
    w(9) = 2;
    w(10) = 1;
    w(11) = 3;
    test::select_species(r, naq);
}

std::vector<std::string> ts_lines(test::ChemRun& c) {
    c.r->files.flush_all();
    return test::lines_of(test::slurp_file(c.dir / "ts.out"));
}

// General layout: first call, the header again at time 0, a later call; then
// the mass units and a row of more than 300 values that continues.
TEST(WriteTime, GeneralLayoutGolden) {
    test::ChemRun c("ts_general");
    test::set_plot_state(c);
    auto& r = *c.r;
    r.drv.eos_indicator = 1;
    r.flw.heattran.resize(3, 2);
    for (i64 n = 1; n <= 3; ++n) r.flw.heattran(n, 2) = r.drv.e6(n) + 273.15;
    choose_blocks(r, 2);
    chem_output::write_time_series(r);
    chem_output::write_time_series(r);
    r.chin.kk1(6) = 86400.0;
    chem_output::write_time_series(r);
    check_golden(c, "ts.out", "general", 3);

    test::ChemRun w("ts_wide");
    test::set_plot_state(w);
    auto& rw = *w.r;
    rw.drv.eos_indicator = 1;
    rw.drv.mop_react.mopr[7] = 1;
    rw.chin.prtflags(1) = 2;
    choose_blocks(rw, 225);
    chem_output::write_time_series(rw);
    check_golden(w, "ts.out", "general_wide", 3);
}

TEST(WriteTime, Co2LayoutGoldenAndInventory) {
    test::ChemRun c("ts_co2");
    test::set_plot_state(c);
    auto& r = *c.r;
    r.drv.mop_react.mopr[8] = 1;
    r.files.get("CO2trap_tim.out").open_new();
    r.chs.co2_gene = 4;
    // CO2-carrying totals: exactly at the 0.05 mol/L threshold adds nothing
    r.chs.chemgrid.ut(1, 4) = 0.05;
    r.chs.chemgrid.ut(2, 4) = 0.06;
    r.chs.chemgrid.ut(3, 4) = 2.0;
    choose_blocks(r, 2);
    chem_output::write_time_series(r);
    r.chin.kk1(6) = 3.15569e7;
    chem_output::write_time_series(r);
    check_golden(c, "ts.out", "co2", 3);
    check_golden(c, "CO2trap_tim.out", "co2", 0);
    const auto trap = test::lines_of(test::slurp_file(c.dir / "CO2trap_tim.out"));
    ASSERT_EQ(trap.size(), 3u);
    // SMco2: sum of solidco2 x V; AQco2: block 2 only (block 3 holds no liquid: phi Sl = 0)
    double sm = 0.0;
    for (i64 n = 1; n <= 3; ++n) sm += r.chs.solidco2(n) * r.drv.e3(n);
    const double aq = r.drv.e3(2) * 44.0 * r.cpl.phisat(2, 1) * 0.06;
    EXPECT_NEAR(std::stod(trap[2].substr(12, 14)), sm, 1e-6 * std::fabs(sm));
    EXPECT_NEAR(std::stod(trap[2].substr(26, 14)), aq, 1e-6 * aq);
    EXPECT_EQ(trap[2].substr(0, 12), "1.000000E+00");
}

// Per-column rules: the tracer keeps mol/L in mg/L output; a block without
// liquid density prints zeros for pH, concentrations and charge balance; the
// charge balance is sum of T z over the aqueous primaries; Ssalt = 1 - Sg - Sl.
TEST(WriteTime, ColumnRules) {
    test::ChemRun c("ts_rules");
    test::set_plot_state(c);
    auto& r = *c.r;
    r.chin.prtflags(1) = 2;
    r.chin.wricon(2) = 2;
    r.chin.wricon(9) = 1;
    r.chin.wricon(10) = 3;
    r.chin.wricon(3) = 2;
    r.chin.wricon(209) = 8;   // tracer
    r.chin.wricon(210) = 3;
    r.chin.wricon(4) = 1;
    r.chin.wricon(434) = 1;
    r.chs.vmineral.amount(1, 1) = r.chs.vmineral.initial_amount(1, 1) + 5e-103;   // change below 1e-99: 0
    chem_output::write_time_series(r);
    const auto v = ts_lines(c);
    const std::string& b1 = v[v.size() - 2];
    const std::string& b3 = v.back();
    auto col = [](const std::string& l, i64 k) {   // value k (1-based) after the fixed part
        return std::stod(l.substr(static_cast<std::size_t>(107 + 12 * (k - 1)), 12));
    };
    // fixed part: A5, 2(1x,ES14.7), ES13.6, F9.3, 3ES11.4, F9.4, F8.4 = 107 columns
    EXPECT_NEAR(std::stod(b1.substr(79, 11)), 0.05, 1e-12);                        // Ssalt
    EXPECT_NEAR(col(b1, 10), r.chs.chemgrid.ut(1, 8), 1e-4 * std::fabs(r.chs.chemgrid.ut(1, 8)));  // tracer, mol/L
    const double mg = r.chs.chemgrid.ut(1, 3) * 1000.0 * r.chin.molweight(3);
    EXPECT_NEAR(col(b1, 11), mg, 1e-4 * std::fabs(mg));
    EXPECT_EQ(col(b1, 12), 0.0);   // the mineral change below 1e-99
    double chg = 0.0;
    for (i64 j = 1; j <= 8; ++j) chg += r.chs.chemgrid.ut(1, j) * r.chin.chemcons.z(j);
    EXPECT_NEAR(col(b1, 14), chg, 1e-4 * std::fabs(chg));
    // block 3 has liquid density 0
    EXPECT_EQ(b3.substr(90, 9), "   0.0000");
    EXPECT_EQ(col(b3, 10), 0.0);
    EXPECT_EQ(col(b3, 11), 0.0);
    EXPECT_EQ(col(b3, 14), 0.0);
    EXPECT_NE(col(b3, 12), 0.0);   // minerals are written as usual
}

}  // namespace
}  // namespace kx
