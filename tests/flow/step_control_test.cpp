/*
 * Checks how tstept fits a proposed step to the list of print times, and the stopwatch thyme. The
 * step tests set the clock sumtim and the step deln, call tstept and read deln and the print
 * markers back.
 */
#include <gtest/gtest.h>

#include "flow/cycit_parts.hpp"

namespace {

struct Fixture {
    kx::Run r{"/tmp"};
    Fixture() { r.drv.tim.dt_min = 1e-4; }
    void times(std::initializer_list<double> t) {
        r.drv.tim.n_print = 0;
        // Entries start at 1; n_print is both the write position and the final count.
        for (double x : t) r.drv.tim.t[static_cast<std::size_t>(++r.drv.tim.n_print)] = x;
    }
};

}  // namespace

TEST(PrintTimeLanding, StepIsShortenedToReachTheNextPrintTime) {
    Fixture f;
    f.times({10.0, 20.0});
    f.r.drv.cyc.sumtim = 8.0;
    f.r.flw.konit.deln = 5.0;
    // From 8 only 2 remain to the print time 10, so the 5 is cut.
    kx::flow::tstept(f.r);
    EXPECT_DOUBLE_EQ(f.r.flw.konit.deln, 2.0);
    EXPECT_EQ(f.r.drv.tim.at_print, 1);
    EXPECT_EQ(f.r.drv.tim.next_print, 0);
}

TEST(PrintTimeLanding, CapAfterAPrintTime) {
    Fixture f;
    f.times({10.0, 20.0});
    f.r.drv.tim.dt_after_print = 3.0;
    f.r.drv.cyc.sumtim = 10.0;
    f.r.flw.konit.deln = 7.0;
    kx::flow::tstept(f.r);
    EXPECT_DOUBLE_EQ(f.r.flw.konit.deln, 3.0);
    EXPECT_EQ(f.r.drv.tim.at_print, 0);
    EXPECT_EQ(f.r.drv.tim.next_print, 1);
}

TEST(PrintTimeLanding, PassedPrintTimeIsSkippedAndAfterTheLastNothingChanges) {
    Fixture f;
    f.times({10.0, 20.0});
    f.r.drv.cyc.sumtim = 12.0;
    f.r.flw.konit.deln = 5.0;
    // The step of 5 ends at 17, short of 20, and stays whole.
    kx::flow::tstept(f.r);
    EXPECT_DOUBLE_EQ(f.r.flw.konit.deln, 5.0);
    EXPECT_EQ(f.r.drv.tim.at_print, 0);
    f.r.drv.cyc.sumtim = 25.0;
    kx::flow::tstept(f.r);
    EXPECT_EQ(f.r.drv.tim.next_print, 2);
    EXPECT_DOUBLE_EQ(f.r.flw.konit.deln, 5.0);
}

TEST(StopwatchThyme, MeasuresFromTheLastStart) {
    Fixture f;
    // Starting at -1 lets the checks tell a written result from an untouched one.
    double a = -1, b = -1;
    kx::flow::thyme(f.r, 0, a, b);
    EXPECT_EQ(a, 0.0);
    kx::flow::thyme(f.r, 1, a, b);
    EXPECT_GE(a, 0.0);
    EXPECT_EQ(a, b);
}
