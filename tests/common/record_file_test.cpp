#include "common/record_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/list_input.hpp"
#include "common/messages.hpp"

namespace {

std::string scratch(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("kx_rf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::string slurp(const std::string& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(RecordFile, SequentialBehaviour) {
    const auto p = scratch("seq.txt");
    {
        kx::RecordFile f(p);
        f.open_new();
        f.write("one");
        f.write("two");
        f.write("three");
        f.flush();
        EXPECT_EQ(slurp(p), "one\ntwo\nthree\n");
        f.rewind();
        std::string l;
        ASSERT_TRUE(f.read(l));
        EXPECT_EQ(l, "one");
        f.write("TWO");   // a write in the middle drops what followed
        f.flush();
        EXPECT_EQ(slurp(p), "one\nTWO\n");
        f.backspace();
        ASSERT_TRUE(f.read(l));
        EXPECT_EQ(l, "TWO");
        EXPECT_FALSE(f.read(l));
        f.write("four");  // appending after a rewrite
        f.rewind();
        f.read(l);
        f.endfile();      // drop everything after the first record
        f.close();
    }
    EXPECT_EQ(slurp(p), "one\n");
    kx::RecordFile g(p);
    g.open();
    EXPECT_EQ(g.records(), 1);
    g.close();
}

TEST(RecordFile, OpenOldOfDirectoryStops) {
    const auto p = scratch("adir");
    std::filesystem::create_directories(p);
    kx::RecordFile f(p);
    EXPECT_THROW(f.open_old(), kx::RunStop);
}

TEST(ListInput, ItemsRepeatsNullsAndSlash) {
    double a = -1, b = -1, c = -1, d = -1;
    std::int64_t n = -1;
    std::string s;
    auto r = kx::list_read("'Ca++ x', 3*2.5 ,, 7 / 9", {&s, &a, &b, &c, &d, &n});
    EXPECT_EQ(r.status, kx::ListStatus::filled);
    EXPECT_EQ(s, "Ca++ x");
    EXPECT_EQ(a, 2.5);
    EXPECT_EQ(c, 2.5);
    EXPECT_EQ(d, -1);   // the null item leaves the target unchanged
    EXPECT_EQ(n, 7);

    r = kx::list_read("1 2 x", {&a, &b, &c});
    EXPECT_EQ(r.status, kx::ListStatus::bad_token);
    EXPECT_EQ(r.bad, "x");

    r = kx::list_read("1.5", {&n});
    EXPECT_EQ(r.status, kx::ListStatus::bad_token);
}

TEST(ListInput, ReadContinuesOverRecordsAndStartsAtNextRecord) {
    const auto p = scratch("list.txt");
    {
        std::ofstream o(p);
        o << "1 2 extra\n3\n4 5\n";
    }
    kx::RecordFile f(p);
    f.open_old();
    double a, b, c, d;
    auto r = kx::list_read(f, {&a, &b, &c});   // "extra" is skipped: each read starts a new record
    EXPECT_EQ(r.status, kx::ListStatus::bad_token);
    f.rewind();
    std::int64_t i1, i2;
    std::string w;
    r = kx::list_read(f, {&i1, &i2, &w});
    EXPECT_EQ(r.status, kx::ListStatus::filled);
    r = kx::list_read(f, {&c, &d});
    EXPECT_EQ(r.status, kx::ListStatus::filled);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(r.line, 3);
    r = kx::list_read(f, {&a});
    EXPECT_EQ(r.status, kx::ListStatus::end_of_file);
}

TEST(ListInput, SlashEndsTheReadEarly) {
    double a = -1, b = -1;
    auto r = kx::list_read("4 /", {&a, &b});
    EXPECT_EQ(r.status, kx::ListStatus::slash);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, -1);
}

TEST(ListInput, HugeRepeatCountIsABadTokenNotAnAllocation) {
    double a = -1;
    auto r = kx::list_read("99999999999999999999*1.0", {&a});
    EXPECT_EQ(r.status, kx::ListStatus::bad_token);
    r = kx::list_read("1000000000*2.0", {&a});
    EXPECT_EQ(r.status, kx::ListStatus::bad_token);
    r = kx::list_read("3*2.0", {&a});
    EXPECT_EQ(r.status, kx::ListStatus::filled);
    EXPECT_EQ(a, 2.0);
}

#include <omp.h>

#include "common/version_log.hpp"

TEST(VersionLog, FirstCallWritesOnceAcrossThreadsAndRunsAreSeparate) {
    const auto p = scratch("vers_threads.txt");
    kx::RecordFile f(p);
    f.open_new();
    kx::VersionLog log;
    log.attach(&f);
#pragma omp parallel for num_threads(8)
    for (int k = 0; k < 8000; ++k) log.call(k % 2 ? "ALPHA" : "BETA", "ID", "purpose");
    EXPECT_EQ(log.count("ALPHA"), 4000);
    EXPECT_EQ(log.count("BETA"), 4000);
    EXPECT_EQ(f.records(), 2);
    // a second log (another run) starts its own counts, even at the same address
    for (int round = 0; round < 3; ++round) {
        auto other = std::make_unique<kx::VersionLog>();
        EXPECT_EQ(other->call("ALPHA", "ID", "purpose"), 1);
        EXPECT_EQ(other->call("ALPHA", "ID", "purpose"), 2);
    }
}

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
}
