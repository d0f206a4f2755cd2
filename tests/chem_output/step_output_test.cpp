// The output schedule of an accepted step: which steps write a record.
#include <gtest/gtest.h>

#include "chem_fixture.hpp"
#include "chem_output/step_output.hpp"

namespace kx {
namespace {

using test::lines_of;

TEST(OutputSchedule, IterationRecordOnFrequencyFirstStepsLastStepAndEveryStepOption) {
    struct Case {
        i64 kcyc, freq, every;
        double time, timax;
        bool written;
    };
    const Case cases[] = {
        {1, 50, 0, 10.0, 1e9, true},      // the first 20 steps always write
        {20, 50, 0, 10.0, 1e9, true},
        {21, 50, 0, 10.0, 1e9, false},
        {100, 50, 0, 10.0, 1e9, true},    // a multiple of the frequency
        {101, 50, 0, 10.0, 1e9, false},
        {101, 50, 0, 1e9, 1e9, true},     // the last step
        {101, 50, 0, 2e9, 1e9, true},
        {101, 50, 0, 2e9, 0.0, false},    // no end time: no last step
        {101, 50, 1, 10.0, 1e9, true},    // frequency given negative: every step
        {100, 0, 0, 10.0, 1e9, false},    // frequency 0: no periodic record, no division
        {7, 0, 0, 10.0, 1e9, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("kcyc " + std::to_string(k.kcyc) + " freq " + std::to_string(k.freq));
        test::ChemRun c("sched");
        auto& r = *c.r;
        r.drv.mop_react.mopr[1] = 2;   // keep the run log out of it
        r.chin.chfiles.replace(0, 8, "iter.out");
        r.chin.wricon(1) = k.freq;
        r.chin.wricon(8) = k.every;
        r.chin.kk1(6) = k.time;
        r.drv.dfm.timax = k.timax;
        r.drv.cyc.kcyc = k.kcyc;
        coupling::CoupleArgs a;
        a.mxitch = 9;
        a.mxitch_id = "AB  3";
        chem_output::output_schedule(r, a, 2.5);
        r.files.flush_all();
        const auto v = lines_of(test::slurp_file(c.dir / "iter.out"));
        if (!k.written) {
            EXPECT_TRUE(v.empty());
            EXPECT_EQ(a.mxitch, 9);   // the maximum carries to the next record
            continue;
        }
        ASSERT_FALSE(v.empty());
        const std::string step = std::to_string(k.kcyc);
        EXPECT_EQ(v.back().substr(0, 9), std::string(9 - step.size(), ' ') + step);
        EXPECT_NE(v.back().find("    9    2.500"), std::string::npos);
        EXPECT_EQ(v.back().substr(v.back().size() - 5), "AB  3");
        EXPECT_EQ(a.mxitch, 0);
    }
}

}  // namespace
}  // namespace kx
