// Byte-exact listings of the control-input reader for fixtures covering the
// option variants, and the values the reader stores.
#include <gtest/gtest.h>

#include <cmath>

#include "chem_input/readsolu.hpp"
#include "readsolu_fixture.hpp"

namespace kx::test {
namespace {

using chem_input::readsolu;

// Compares both listings of a finished run with the stored ones. The checks are non-fatal, so a
// mismatch in one file does not hide the other or stop the value checks after the call.
void expect_golden(const SoluRun& s, const std::string& stem) {
    // Setting the variable to anything, even an empty value, first stores the present output as
    // the expected text. The writes go below KX_SOURCE_DIR, the comparison reads below
    // KX_TEST_DATA. Each temporary stream closes with its statement, so the files are complete
    // before they are read back.
    if (std::getenv("KX_WRITE_GOLDEN")) {
        std::ofstream(std::filesystem::path(KX_SOURCE_DIR) / "tests/data/solute" / (stem + ".solute.out"),
                      std::ios::binary) << s.out();
        std::ofstream(std::filesystem::path(KX_SOURCE_DIR) / "tests/data/solute" / (stem + ".runlog.out"),
                      std::ios::binary) << s.log();
    }
    EXPECT_EQ(s.out(), fixture(stem + ".solute.out")) << stem << ": solute.out";
    EXPECT_EQ(s.log(), fixture(stem + ".runlog.out")) << stem << ": runlog.out";
}

TEST(ReadsoluListing, Basic) {
    SoluRun s("basic", fixture("basic.inp"), 10);
    readsolu(*s.r);
    expect_golden(s, "basic");
}

TEST(ReadsoluListing, MonitoringWithSedimentationAndStepControl) {
    SoluRun s("variants", fixture("variants.inp"), 10);
    // A reference, so the options reach the Run itself. They are set after construction, which
    // zeroes MOPR(1) and MOPR(4), and before readsolu, which acts on them.
    auto& mopr = s.r->drv.mop_react.mopr;
    mopr[1] = 4;
    mopr[8] = 3;
    mopr[10] = 2;
    mopr[11] = 1;
    mopr[26] = 1;
    readsolu(*s.r);
    expect_golden(s, "variants");

    const auto& c = s.r->chin;
    EXPECT_EQ(c.control2(1), 2);
    EXPECT_EQ(c.control2(2), 1);
    EXPECT_EQ(c.control2(3), 0);
    EXPECT_EQ(s.r->flw.ammisc2, 5);
    EXPECT_EQ(c.icontrol(1), 2);
    EXPECT_EQ(c.icontrol(2), 1);
    EXPECT_EQ(c.trangas9, 0);
    EXPECT_EQ(c.ico2(1), 2);
    EXPECT_EQ(c.tds_react1, 2);
    EXPECT_DOUBLE_EQ(c.constraints(1), 1.0e-5);
    EXPECT_DOUBLE_EQ(s.r->drv.rcontrol, -0.5);
    EXPECT_DOUBLE_EQ(c.constraints(2), 3.5);
    // The 3.5 of entry 2 is stored a second time as its base-10 logarithm, about 0.544.
    EXPECT_DOUBLE_EQ(c.constraints(3), std::log10(3.5));
    // Read because MOPR(26) is 1 above; the full-flow test leaves that option alone and expects 0
    // here.
    EXPECT_DOUBLE_EQ(c.constraints(4), 0.65);
    // Names are blank-padded to 20 characters, here 17 plus three blanks. The slash must stay part
    // of the name, although a bare slash ends a record in Fortran list-directed input.
    EXPECT_EQ(c.thermodat(1), "db/with/slash.dat   ");
    EXPECT_EQ(c.thermodat(2), "data0.ypf           ");
    EXPECT_EQ(c.iter_file(), "iter2.out");
    EXPECT_EQ(c.aq_plot_file(), "aqu2.tec");
    EXPECT_EQ(c.min_plot_file(), "min2.tec");
    EXPECT_EQ(c.gas_plot_file(), "gas2.tec");
    EXPECT_EQ(c.ts_file(), "time2.tec");
    EXPECT_EQ(c.chfiles.substr(100, 9), "Variants:");
    EXPECT_EQ(c.chfiles.size(), 182u);
    for (const char* f : {"iter2.out", "aqu2.tec", "min2.tec", "gas2.tec", "time2.tec", "min_SI.tec",
                          "CO2trap_tim.out", "rctn_rate.tec", "rct_sfarea.tec"}) {
        EXPECT_TRUE(s.r->files.get(f).is_open()) << f;
        EXPECT_TRUE(std::filesystem::exists(s.dir / f)) << f;
    }
    EXPECT_DOUBLE_EQ(c.kk1(2), 1.0);
    EXPECT_DOUBLE_EQ(c.kk1(3), 1.0);
    EXPECT_DOUBLE_EQ(c.kk1(4), 1.0e-9);
    EXPECT_DOUBLE_EQ(c.kk1(5), 10000.0);
    EXPECT_DOUBLE_EQ(c.trangas8.last, 1.0e-5);
    EXPECT_DOUBLE_EQ(c.aqdiffus_last(1), 0.0);
    EXPECT_DOUBLE_EQ(c.aqdiffus_last(2), 0.0);
    EXPECT_DOUBLE_EQ(c.aqdiffus_last(3), 1.0);
    EXPECT_EQ(c.iconvergence(2), 1);
    EXPECT_EQ(c.iconvergence(3), 150);
    EXPECT_DOUBLE_EQ(c.convergence(5), 1.0e-8);
    // Step-control values, taken from the input because MOPR(10) is 2. The first differs from 30,
    // which a run without step control holds, so a block that was not read would show.
    const i64 m[4] = {40, 60, 80, 120};
    const double f[6] = {2.5, 1.4, 1.0, 0.7, 0.5, 0.4};
    for (i64 k = 1; k <= 4; ++k) EXPECT_EQ(c.mchemconv(k), m[k - 1]);
    for (i64 k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(c.fchemconv(k), f[k - 1]);

    // output selection
    EXPECT_EQ(c.wricon(1), 5);
    EXPECT_EQ(c.wricon(8), 1);
    EXPECT_EQ(c.wricon(2), 2);
    EXPECT_EQ(c.wricon(9), 2);
    EXPECT_EQ(c.wricon(10), 4);
    EXPECT_EQ(c.wricon(3), 0);
    EXPECT_EQ(c.wricon(4), 2);
    // Each list has its own stretch of wricon2, starting at 1, 46, 106, 331 or 376, with its count
    // in wricon(3) to wricon(7). Index 47 is thus the second name of the list at 46, and 107 the
    // second of the list at 106. The spelling is still that of the input: ca++ becomes ca+2 only
    // in get_prt_dat.
    EXPECT_EQ(c.wricon2(46), "calcite             ");
    EXPECT_EQ(c.wricon2(47), "Dolomite            ");
    EXPECT_EQ(c.wricon(5), 2);
    EXPECT_EQ(c.wricon2(107), "ca++                ");
    EXPECT_EQ(c.wricon(6), 1);
    EXPECT_EQ(c.wricon2(331), "hfo_oh              ");
    EXPECT_EQ(c.wricon(7), 1);
    EXPECT_EQ(c.wricon2(376), "X-Na                ");
    // Three labels are packed without separators: 10 characters at offset 0, 45 at 10 and 45 at
    // 55. The second is 30 characters of text plus 15 blanks.
    EXPECT_EQ(c.print_unit_name.substr(0, 10), "mg/L      ");
    EXPECT_EQ(c.print_unit_name.substr(10, 45), "mol/m^3 change from prior time" + std::string(15, ' '));
    EXPECT_EQ(c.print_unit_name.substr(55, 45), "Mole fraction" + std::string(32, ' '));

    // zones: blocks 1, 4, 7, 10 from the sequence record, block 2 partly given
    EXPECT_DOUBLE_EQ(c.sedim_default(), 2.5e-12);
    EXPECT_DOUBLE_EQ(c.sedim(4), 1.0e-11);
    EXPECT_DOUBLE_EQ(c.sedim(5), 2.5e-12);
    EXPECT_EQ(c.transport(2, 1), 3);
    EXPECT_EQ(c.transport(2, 10), 1);
    // injection water 1 follows the last block whose IZBOUT is 1
    EXPECT_EQ(c.transport(1, 11), 10);
    EXPECT_EQ(c.transport(2, 11), 0);
}

TEST(ReadsoluListing, BlankNameStepControlAndNumberedLists) {
    SoluRun s("blankmarker", fixture("blankmarker.inp"), 6);
    s.r->drv.mop_react.mopr[10] = 2;
    readsolu(*s.r);
    expect_golden(s, "blankmarker");

    const auto& c = s.r->chin;
    EXPECT_EQ(c.thermodat(1), "thermok.dat         ");
    // Lists given by number put their indices straight into wricon, from 209, 434, 719 and 764 on.
    // The first name stays blank, and that blank is what makes get_prt_dat leave the numbers as
    // they are.
    EXPECT_EQ(c.wricon(209), 1);
    EXPECT_EQ(c.wricon(210), 2);
    EXPECT_EQ(c.wricon(434), 3);
    EXPECT_EQ(c.wricon(435), 1);
    EXPECT_EQ(c.wricon(719), 2);
    EXPECT_EQ(c.wricon(764), 1);
    EXPECT_EQ(c.wricon(765), 2);
    EXPECT_EQ(c.wricon2(1), std::string(20, ' '));
    EXPECT_EQ(c.print_unit_name.substr(0, 10), std::string(10, ' '));   // ICONFLAG 7 sets no label
    EXPECT_DOUBLE_EQ(c.kk1(2), 0.5);
    EXPECT_DOUBLE_EQ(c.kk1(3), 0.0);
    EXPECT_DOUBLE_EQ(c.convergence(5), 1.0e-8);
    const i64 m[4] = {20, 30, 40, 50};
    const double f[6] = {1.8, 1.2, 1.0, 0.9, 0.7, 0.6};
    for (i64 k = 1; k <= 4; ++k) EXPECT_EQ(c.mchemconv(k), m[k - 1]);
    for (i64 k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(c.fchemconv(k), f[k - 1]);
    for (i64 n = 1; n <= 6; ++n) EXPECT_DOUBLE_EQ(c.sedim(n), 0.0);
}

TEST(ReadsoluListing, FullIterationWithFlow) {
    SoluRun s("fullflow", fixture("fullflow.inp"), 10);
    s.r->drv.mop_react.mopr[1] = 4;
    readsolu(*s.r);
    expect_golden(s, "fullflow");

    const auto& c = s.r->chin;
    EXPECT_EQ(c.control2(3), 2);   // monitoring survives MOPR(1) = 4
    EXPECT_EQ(c.tds_react1, 1);
    EXPECT_DOUBLE_EQ(c.constraints(4), 0.0);   // fifth value not read without MOPR(26)
    EXPECT_DOUBLE_EQ(c.trangas8.last, -1.0);
    EXPECT_DOUBLE_EQ(c.aqdiffus_last(1), 2.0e-3);
    EXPECT_DOUBLE_EQ(c.aqdiffus_last(2), 0.1);
    EXPECT_DOUBLE_EQ(c.aqdiffus_last(3), 2.0);
    // MOPR(10) is not set in this test, so these are the values held without step control.
    EXPECT_EQ(c.mchemconv(1), 30);
    EXPECT_DOUBLE_EQ(c.fchemconv(6), 0.5);
    EXPECT_EQ(c.wricon(8), 0);
    EXPECT_EQ(c.wricon(9), 1);
    EXPECT_EQ(c.wricon(10), 3);
    EXPECT_EQ(c.wricon(11), 3);
    EXPECT_EQ(c.wricon(12), 6);
    EXPECT_EQ(c.transport(1, 11), 7);
    EXPECT_EQ(c.transport(2, 11), 0);
    EXPECT_FALSE(s.r->files.has("min_SI.tec"));
}

}  // namespace
}  // namespace kx::test
