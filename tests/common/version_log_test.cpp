#include "common/version_log.hpp"

#include <gtest/gtest.h>

#include <memory>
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

TEST(VersionLog, ReusedKeyBufferWithOtherTextIsAnotherRoutine) {
    // One buffer, so every key has the same address: the texts alone tell the
    // routines apart, for every length and every position of the one differing byte.
    kx::VersionLog log;
    char buf[24];
    for (std::size_t n = 1; n <= 20; ++n) {
        for (std::size_t pos = 0; pos < n; ++pos) {
            for (char c : {'A', 'B'}) {
                for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<char>('a' + i);
                buf[pos] = c;
                const std::string_view key(buf, n);
                EXPECT_EQ(log.call(key, "ID", "purpose"), 1) << n << " " << pos << " " << c;
                EXPECT_TRUE(log.bump(key));
            }
        }
    }
    buf[0] = 'A';
    for (std::size_t i = 1; i < 5; ++i) buf[i] = static_cast<char>('a' + i);
    EXPECT_EQ(log.count(std::string_view(buf, 5)), 2);
    EXPECT_FALSE(log.bump("NEVER_CALLED"));
    EXPECT_EQ(log.count("NEVER_CALLED"), 0);
}

namespace {

// A call counted through a per-thread call site, as the correlations count.
void site_call(kx::VersionLog& log, std::string_view key) {
    static thread_local kx::VersionLog::Site site;
    if (log.bump(site)) return;
    log.call(key, "ID", "purpose");
    log.bind(site, key);
}

}  // namespace

TEST(VersionLog, CallSiteCountsIntoTheLogItIsCalledFor) {
    // one site serving two logs in turn, on 8 threads: every call counts once,
    // in its own log, and the site never counts into the other log's slot
    auto a = std::make_unique<kx::VersionLog>();
    kx::VersionLog b;
#pragma omp parallel for num_threads(8) schedule(dynamic, 7)
    for (int k = 0; k < 6000; ++k) site_call(k % 3 == 0 ? *a : b, "SITE");
    EXPECT_EQ(a->count("SITE"), 2000);
    EXPECT_EQ(b.count("SITE"), 4000);
    // a site bound to a log that is gone counts nothing into the next one
    a.reset();
    kx::VersionLog c;
    for (int k = 0; k < 5; ++k) site_call(c, "SITE");
    EXPECT_EQ(c.count("SITE"), 5);
    EXPECT_EQ(b.count("SITE"), 4000);
    EXPECT_FALSE(c.bump("OTHER"));
}
