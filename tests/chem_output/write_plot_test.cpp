// The snapshot plot files of a hand-filled three-block system, against
// reviewed golden files, and read back as a plotting program reads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "chem_output/write_plot.hpp"
#include "common/messages.hpp"
#include "plot_fixture.hpp"

namespace kx {
namespace {

const std::filesystem::path GOLDEN = std::filesystem::path(KX_TEST_DATA) / "chem_output" / "plot";
const std::string READER = std::string(KX_TEST_DATA) + "/chem_output/read_plot.py";

const char* const FILES[] = {"aq.tec",        "min.tec",        "gas.tec",          "min_SI.tec",
                             "rctn_rate.tec", "rct_sfarea.tec", "thermalparam.tec", "heatreaction.tec"};

// Compares every plot file the run wrote with its golden file (KX_UPDATE_GOLDEN=1
// rewrites them for review), then reads each back with the point or csv reader.
void check_files(test::ChemRun& c, const std::string& tag, bool csv) {
    c.r->files.flush_all();
    std::string args;
    for (const char* f : FILES) {
        const auto got = c.dir / f;
        if (!std::filesystem::exists(got)) continue;
        const auto want = GOLDEN / (tag + "." + f);
        if (std::getenv("KX_UPDATE_GOLDEN")) std::filesystem::copy_file(got, want, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(test::slurp_file(got), test::slurp_file(want)) << tag << ": " << f;
        const bool csv_file = csv && (std::string(f) == "aq.tec");
        args += std::string(" ") + (csv_file ? "csv:" : "point:") + got.string() + ":3";
    }
    EXPECT_EQ(std::system(("python3 " + READER + args).c_str()), 0) << tag;
}

void all_files(Run& r) {
    r.drv.mop_react.mopr[8] = 5;
    r.drv.mop_react.mopr[9] = 1;
    r.drv.mop_react.mopr[12] = 1;
}

// First call at time 0, the header repeated by a second call at time 0, and
// a later call with every extra file's zone.
TEST(WritePlot, FirstCallTimeZeroRepeatAndLaterCall) {
    test::ChemRun c("plot_first");
    test::set_plot_state(c);
    auto& r = *c.r;
    all_files(r);
    test::select_species(r, 2);
    chem_output::write_plot(r);
    chem_output::write_plot(r);
    r.chin.kk1(6) = 86400.0;
    chem_output::write_plot(r);
    check_files(c, "first", false);
    // the default lists: primaries 3..npaq, every mineral
    EXPECT_EQ(r.chin.wricon(3), 6);
    EXPECT_EQ(r.chin.wricon(209), 3);
    EXPECT_EQ(r.chin.wricon(214), 8);
    EXPECT_EQ(r.chin.wricon(4), 2);
}

// A run continued from a restart: its first call at a time above 0 writes
// every header; the thermal file without mineral heat capacities shows its
// empty line.
TEST(WritePlot, FirstCallAfterRestart) {
    test::ChemRun c("plot_restart");
    test::set_plot_state(c);
    auto& r = *c.r;
    all_files(r);
    r.drv.mop_react.mopr[9] = 0;
    r.chin.prtflags(3) = 1;   // gas mole fractions
    r.chin.prtflags(2) = 4;   // mineral change over the last chemistry step
    r.chin.kk1(6) = 3.15576e7;
    chem_output::write_plot(r);
    check_files(c, "restart", false);
}

// A row of more than 250 value fields continues on a new line, plain (the
// layout again from its first field, digits 6 with a blank before every value)
// and comma-separated (the value group only).
TEST(WritePlot, WideRowsWrap) {
    for (const bool csv : {false, true}) {
        test::ChemRun c(csv ? "plot_wide_csv" : "plot_wide");
        test::set_plot_state(c);
        auto& r = *c.r;
        r.drv.mop_react.mopr[7] = csv ? 0 : 6;
        r.drv.plotting.format = csv ? 2 : 0;
        r.chin.prtflags(1) = 1;   // mol/L
        test::select_species(r, 225);
        chem_output::write_plot(r);
        check_files(c, csv ? "wide_csv" : "wide", csv);
    }
}

// With all blocks within 1 mm of the origin the coordinates print in
// micrometres; the structured style takes the rows in the node order table.
TEST(WritePlot, ScaledCoordinatesAndStructuredOrder) {
    test::ChemRun c("plot_struct");
    test::set_plot_state(c);
    auto& r = *c.r;
    auto& d = r.drv;
    for (i64 n = 1; n <= 3; ++n) {
        d.xyz1(n) = 1e-4 * static_cast<double>(n);
        d.xyz2(n) = -2e-4;
        d.xyz3(n) = 0.0;
    }
    d.plotting.format = 1;
    d.plotting.row.resize(3);
    d.plotting.row(1) = 3;
    d.plotting.row(2) = 1;
    d.plotting.row(3) = 2;
    chem_output::write_plot(r);
    r.files.flush_all();
    const auto v = test::lines_of(test::slurp_file(c.dir / "gas.tec"));
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[3].substr(0, 57), "  3.00000000000E+02 -2.00000000000E+02  0.00000000000E+00");
    EXPECT_EQ(v[4].substr(0, 19), "  1.00000000000E+02");
    EXPECT_DOUBLE_EQ(d.xyz1(3), 3e-4);   // the stored coordinates are unchanged

    // one block outside the millimetre box switches the scaling off
    d.xyz3(2) = 0.002;
    r.chin.kk1(6) = 10.0;
    chem_output::write_plot(r);
    r.files.flush_all();
    EXPECT_EQ(test::lines_of(test::slurp_file(c.dir / "gas.tec"))[7].substr(0, 19), "  3.00000000000E-04");
}

TEST(WritePlot, NodeOrderTableOutsideTheGridStops) {
    struct Case {
        i64 nx, entry;
        const char* says;
    };
    for (const Case& k : {Case{3, 4, "gives grid block 4 for row 2"}, Case{3, 0, "gives grid block 0 for row 2"},
                          Case{4, 1, "holds 3"}}) {
        test::ChemRun c("plot_badorder");
        test::set_plot_state(c);
        auto& r = *c.r;
        r.drv.plotting.format = 1;
        r.drv.plotting.nx = k.nx;
        r.drv.plotting.row.resize(3, 1);
        r.drv.plotting.row(2) = k.entry;
        std::string msg = "(no stop)";
        try {
            chem_output::write_plot(r);
        } catch (const RunStop& e) {
            msg = e.what();
        }
        EXPECT_NE(msg.find(k.says), std::string::npos) << msg;
        r.files.flush_all();
        EXPECT_TRUE(test::slurp_file(c.dir / "aq.tec").empty());   // nothing written before the check
    }
}

}  // namespace
}  // namespace kx
