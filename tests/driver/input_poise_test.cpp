// POISE block and the Poiseuille weight 6 c (1 - c), checked against the
// closed form for points at known distances from the wall.
#include <gmock/gmock.h>

#include <cmath>

#include "driver/poiseuille.hpp"
#include "input_test_helper.hpp"

using kx::driver::poiseuille_weight;
using kxtest::InputRun;
using ::testing::HasSubstr;

TEST(PoiseuilleWeight, ParabolicProfileAcrossTheChannel) {
    struct Case {
        double x1, y1, x2, y2, w, x, y, want;
    };
    const double s2 = std::sqrt(2.0);
    for (const Case& c : {
             Case{0, 0, 5, 0, 2, 3, 1.0, 1.5},        // wall along x: middle of the channel
             Case{0, 0, 5, 0, 2, 3, 0.5, 1.125},      // c = 0.25
             Case{0, 0, 5, 0, 2, 3, 0.0, 1.0e-20},    // on the wall
             Case{0, 0, 5, 0, 2, 3, 2.0, 1.0e-20},    // on the far wall
             Case{0, 0, 5, 0, 2, 3, -1.0, 1.5},       // the distance counts, not the side
             Case{0, 0, 0, 1, 1, 0.5, 7, 1.5},        // wall along y
             Case{0, 0, 1, 1, 2 * s2, 1, 0, 1.125},   // inclined wall, distance sqrt(2)/2
             Case{0, 0, 5, 0, 1, 0, 2.0, -12.0},      // beyond the width: c = 2
             Case{1, 1, 1, 1, 8, 0, 3, 1.125},        // two equal points take the first branch: d = -2, c = 0.25
         }) {
        EXPECT_NEAR(poiseuille_weight(c.x1, c.y1, c.x2, c.y2, c.w, c.x, c.y), c.want, 1e-12 * std::fabs(c.want))
            << c.x << "," << c.y;
    }
}

TEST(PoiseBlock, ChannelsAreReadAndWeightsStored) {
    InputRun t({"POISE", "0. 0. 5. 0. 2.", "0,0, 0,1, 1", "", "ENDCY"});
    t.run();
    auto& p = t.d().poiseu;
    EXPECT_EQ(p.nlines, 2);
    EXPECT_DOUBLE_EQ(p.at(3, 1), 5.0);
    EXPECT_DOUBLE_EQ(p.at(5, 1), 2.0);
    EXPECT_DOUBLE_EQ(p.at(4, 2), 1.0);
    EXPECT_DOUBLE_EQ(p.par[4 * 4 + 2], 1.0);   // word 4 (j - 1) + k for the width of channel 2
    kx::driver::poiseuille(*t.r, 3.0, 1.0, 0.0, 1, 3);
    kx::driver::poiseuille(*t.r, 0.5, 0.0, 0.0, 2, 1);
    ASSERT_EQ(p.weight.size(), 3);
    EXPECT_DOUBLE_EQ(p.weight(3), 1.5);
    EXPECT_DOUBLE_EQ(p.weight(1), 1.5);
    EXPECT_DOUBLE_EQ(p.weight(2), 1.0);   // untagged elements keep 1
    // a channel that was never given
    EXPECT_THROW(kx::driver::poiseuille(*t.r, 0, 0, 0, 3, 1), kx::RunStop);
}

TEST(PoiseBlock, FifthRecordIsConsumedUnread) {
    InputRun t({"POISE", "0 0 1 0 1", "0 0 1 0 1", "0 0 1 0 1", "0 0 1 0 1", "not numbers at all", "ENDCY"});
    t.run();
    EXPECT_EQ(t.d().poiseu.nlines, 5);
    EXPECT_EQ(t.d().inp.comment_count, 0);
}

TEST(PoiseBlock, EndOfFileEndsTheBlockThenTheKeywordLoopStops) {
    InputRun t({"POISE", "0 0 1 0 1"});
    EXPECT_THAT(t.stop_message(), HasSubstr("ENDCY or ENDFI"));
    EXPECT_EQ(t.d().poiseu.nlines, 1);
}

TEST(PoiseBlock, BadRecordsStop) {
    for (const std::string rec : {"0 0 1 0", "0 0 1 0 abc", "0 0 1 0 0", "0 0 1 0 -2", "0 0 1 0 99999999999*1"}) {
        InputRun t({"POISE", rec, "", "ENDCY"});
        const std::string msg = t.stop_message();
        EXPECT_THAT(msg, HasSubstr("flow.inp")) << rec;
        EXPECT_THAT(msg, HasSubstr("line 3")) << rec;
    }
}
