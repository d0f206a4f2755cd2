#include "common/version_log.hpp"

#include <gtest/gtest.h>

#include <string>

TEST(VersionLog, OneFirstCallPerRunAndKeysComparedByText) {
    kx::VersionLog log;
    int firsts = 0;
#pragma omp parallel for num_threads(8) reduction(+ : firsts)
    for (int k = 0; k < 4000; ++k) firsts += log.call("GAMMA", "ID", "purpose") == 1;
    EXPECT_EQ(firsts, 1);
    // the same routine named through texts at other addresses shares the count
    for (int k = 0; k < 3; ++k) {
        const std::string key = std::string("GAM") + "MA";
        log.call(key, "ID", "purpose");
    }
    const std::string other = "DELTA";
    EXPECT_EQ(log.call(other, "ID", "purpose"), 1);
    EXPECT_EQ(log.count("GAMMA"), 4003);
    EXPECT_EQ(log.count("DELTA"), 1);
    // keys alike in a long common beginning stay apart
    log.call("A_LONG_ROUTINE_NAME_ONE", "ID", "purpose");
    log.call("A_LONG_ROUTINE_NAME_TWO", "ID", "purpose");
    log.call("A_LONG_ROUTINE_NAME_TWO", "ID", "purpose");
    EXPECT_EQ(log.count("A_LONG_ROUTINE_NAME_ONE"), 1);
    EXPECT_EQ(log.count("A_LONG_ROUTINE_NAME_TWO"), 2);
}
