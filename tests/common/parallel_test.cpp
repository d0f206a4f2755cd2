#include "common/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

// An exception from inside the shared critical section must leave it unlocked:
// otherwise the next entry, on any thread, waits forever.
TEST(CriticalSection, ExceptionInsideLeavesItUnlocked) {
    EXPECT_THROW(kx::critical([] { throw std::runtime_error("inside"); }), std::runtime_error);
    int entered = 0;
    kx::critical([&] { ++entered; });
    EXPECT_EQ(entered, 1);
}

TEST(CriticalSection, ParallelLoopGoesOnAfterAThrowInside) {
    std::atomic<int> caught{0};
    int entered = 0;
    kx::parallel_for(1, 64, 2, kx::Schedule::guided1, [&](std::int64_t i) {
        try {
            kx::critical([&] {
                ++entered;
                if (i % 8 == 0) throw std::runtime_error("block");
            });
        } catch (const std::runtime_error&) {
            ++caught;
        }
    });
    EXPECT_EQ(entered, 64);
    EXPECT_EQ(caught.load(), 8);
}
