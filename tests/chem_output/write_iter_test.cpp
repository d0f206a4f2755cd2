// The iteration record: header schedule, row layout, and the run-log pointer.
#include <gtest/gtest.h>

#include "chem_output/write_iter.hpp"
#include "chem_fixture.hpp"

namespace kx {
namespace {

using test::lines_of;

// Checks the iteration record that write_iter adds to a file the caller has opened, and the notice
// it puts in the run log. The first test follows three calls to see when the header returns and
// how a row is laid out; the second shows that the notice depends on mopr[1].
TEST(WriteIter, HeaderAtFirstCallAndStepZeroRowsAsFortran) {
    test::ChemRun c("iter");
    auto& r = *c.r;
    r.drv.mop_react.mopr[1] = 0;
    r.chin.chfiles.replace(0, 8, "iter.out");
    r.flw.iteration[1] = 3;
    r.flw.iteration[2] = 2;
    r.drv.dtdm.deltex = 1.5e3;
    r.flw.dtlim = "Chem. iterations";
    RecordFile& f = r.files.get("iter.out");
    f.open_new();
    i64 mx = 41;
    chem_output::write_iter(r, f, 17, -86400.0, mx, 7.25, "AB  3");
    EXPECT_EQ(mx, 0);
    // The call above reset the maximum to 0, so it needs a new value for the second row to show 5.
    mx = 5;
    chem_output::write_iter(r, f, 18, 1.0, mx, 1.0, "AB  1");
    chem_output::write_iter(r, f, 0, 0.0, mx, 0.0, "     ");
    f.close();
    const auto v = lines_of(test::slurp_file(c.dir / "iter.out"));
    // The row of step 17 is v[17], step 18 is v[18], and the repeated header fills v[19] to v[35].
    ASSERT_EQ(v.size(), 37u);  // two headers of 17 lines, three rows
    EXPECT_EQ(v[0], "                   KALVENTRIX V4.13omp EOS 14");
    EXPECT_EQ(v[2], "          ---- Modelling Progress and Iteration Messages ----");
    // The third column is the time in years: -86400 / 3.15569e7 = -2.737912E-03.
    EXPECT_EQ(v[17], "       17 -8.640000E+04 -2.737912E-03   3   2    41    7.250  1.50000E+03  Chem. iterations  AB  3");
    EXPECT_EQ(v[18].substr(0, 51), "       18  1.000000E+00  3.168879E-08   3   2     5");
    EXPECT_EQ(v[19], v[0]);
    EXPECT_EQ(v[36].substr(0, 9), "        0");

    r.files.flush_all();
    const auto log = lines_of(test::slurp_file(c.dir / "runlog.out"));
    const std::vector<std::string> one = {
        "", "  ...running...", "     see output file: iter.out             for time and time step information", ""};
    // The notice goes out with each header, hence twice for three calls.
    std::vector<std::string> two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(log, two);
}

TEST(WriteIter, FlowOnlyRunsLeaveTheRunLogAlone) {
    test::ChemRun c("iter_flow");
    auto& r = *c.r;
    r.drv.mop_react.mopr[1] = 2;
    RecordFile& f = r.files.get("iterflow.out");
    f.open_new();
    i64 mx = 0;
    // Step 0 on a first call, which with mopr[1] = 0 would write the notice.
    chem_output::write_iter(r, f, 0, 0.0, mx, 0.0, "     ");
    f.close();
    EXPECT_FALSE(std::filesystem::exists(c.dir / "runlog.out"));
}

}  // namespace
}  // namespace kx
