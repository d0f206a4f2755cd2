#include "common/record_file.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/list_input.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"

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

namespace {

// A disk that fills up: while it lives, no file of this process can grow past
// `bytes` (writes beyond fail with EFBIG instead of raising SIGXFSZ).
struct DiskLimit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit DiskLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~DiskLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_handler);
    }
};

std::string stop_text(kx::RecordFile& f) {
    try {
        f.flush();
    } catch (const kx::RunStop& s) {
        return s.what();
    }
    return "";
}

std::vector<std::string> version_lines(int v, int n) {
    std::vector<std::string> l = {"version " + std::to_string(v)};
    for (int i = 0; i < n; ++i) l.push_back(std::string(60, static_cast<char>('a' + (v + i) % 26)));
    l.push_back("end " + std::to_string(v));
    return l;
}

}  // namespace

// A full disk during an append: the failure names the file, and once space is
// back the file holds every record exactly once.
TEST(RecordFileFullDisk, FailedAppendNamesTheFileAndIsRepairedByTheNextFlush) {
    const auto p = scratch("append.txt");
    kx::RecordFile f(p);
    f.open_new();
    f.write("first record");
    f.flush();
    for (int i = 0; i < 200; ++i) f.write("line " + std::to_string(i) + std::string(50, '.'));
    {
        DiskLimit full(4096);
        const std::string msg = stop_text(f);
        EXPECT_NE(msg.find("cannot write file " + p), std::string::npos) << msg;
        EXPECT_NE(msg.find(std::strerror(EFBIG)), std::string::npos) << msg;
    }
    f.flush();
    std::string want = "first record\n";
    for (int i = 0; i < 200; ++i) want += "line " + std::to_string(i) + std::string(50, '.') + "\n";
    EXPECT_EQ(slurp(p), want);
}

// A file rewritten whole is replaced only once the new content is complete:
// a write that fails half-way leaves the old file as it was, and nothing beside it.
TEST(RecordFileFullDisk, FailedRewriteKeepsTheOldFileComplete) {
    const auto p = scratch("SAVE");
    {
        std::ofstream o(p);
        for (const auto& l : version_lines(1, 10)) o << l << '\n';
    }
    const std::string old = slurp(p);
    kx::RecordFile f(p);
    f.open_old();
    f.rewind();
    for (const auto& l : version_lines(2, 400)) f.write(l);
    f.endfile();
    {
        DiskLimit full(8192);
        const std::string msg = stop_text(f);
        EXPECT_NE(msg.find("cannot write file " + p), std::string::npos) << msg;
    }
    EXPECT_EQ(slurp(p), old);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(p).parent_path()))
        EXPECT_EQ(e.path().filename().string().find("SAVE.kx-new"), std::string::npos) << e.path();
    f.flush();
    EXPECT_EQ(slurp(p).substr(0, 10), "version 2\n");
}

// A writer killed at any moment while it rewrites its file over and over
// leaves one complete version on disk.
TEST(RecordFileKilled, EveryKillLeavesACompleteVersion) {
    const auto p = scratch("killed");
    {
        std::ofstream o(p);
        for (const auto& l : version_lines(0, 3000)) o << l << '\n';
    }
    for (int trial = 0; trial < 12; ++trial) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            kx::RecordFile f(p);
            f.open_old();
            for (int v = 1;; ++v) {
                f.rewind();
                for (const auto& l : version_lines(v, 3000)) f.write(l);
                f.endfile();
                f.flush();
            }
        }
        ::usleep(static_cast<useconds_t>(3000 + 7919 * trial % 40000));
        ::kill(child, SIGKILL);
        int st = 0;
        ::waitpid(child, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st));
        std::ifstream in(p);
        std::vector<std::string> got;
        for (std::string l; std::getline(in, l);) got.push_back(l);
        ASSERT_FALSE(got.empty()) << "trial " << trial;
        const int v = std::stoi(got.front().substr(8));
        EXPECT_EQ(got, version_lines(v, 3000)) << "trial " << trial << ", version " << v;
    }
}

// The run's files flushed together: each file that cannot be written is named.
TEST(RecordFileFullDisk, FlushAllNamesEveryFileThatFailed) {
    const auto dir = std::filesystem::path(scratch("flushall"));
    std::filesystem::create_directories(dir);
    kx::Files files(dir.string());
    for (const char* name : {"flow.out", "MESH", "VERS"}) {
        auto& f = files.get(name);
        f.open_new();
        for (int i = 0; i < (name[0] == 'V' ? 2 : 100); ++i) f.write(std::string(80, 'x'));
    }
    files.get("VERS").flush();
    files.get("VERS").write("one more");   // small enough to be written
    DiskLimit full(4096);
    const auto failed = files.flush_all_reporting();
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[0].find("MESH"), std::string::npos);
    EXPECT_NE(failed[1].find("flow.out"), std::string::npos);
    EXPECT_EQ(slurp((dir / "VERS").string()).substr(162), "one more\n");
    try {
        files.flush_all();
        ADD_FAILURE() << "no stop";
    } catch (const kx::RunStop& s) {
        EXPECT_NE(std::string(s.what()).find("flow.out"), std::string::npos);
        EXPECT_NE(std::string(s.what()).find("MESH"), std::string::npos);
        EXPECT_NE(s.status, 0);
    }
}

namespace {

std::string numbered(int i) { return "record " + std::to_string(i) + std::string(90, '.'); }

// Enough records to leave memory several times over.
constexpr int kMany = 3 * static_cast<int>(kx::RecordFile::kSpillBytes / 100) + 17;

std::string numbered_text(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += numbered(i) + "\n";
    return s;
}

}  // namespace

// A file only appended to reaches the disk while it is written, before any
// flush, and still behaves as a sequential file once its records have left
// memory: read back after a rewind, a backspace, a write after a rewind.
TEST(RecordFileWindow, AppendedRecordsReachTheDiskAndReadBack) {
    const auto p = scratch("window.txt");
    kx::RecordFile f(p);
    f.open_new();
    for (int i = 0; i < kMany; ++i) f.write(numbered(i));
    const std::string early = slurp(p);
    EXPECT_GE(early.size(), static_cast<std::size_t>(2 * kx::RecordFile::kSpillBytes));
    EXPECT_EQ(early, numbered_text(0, static_cast<int>(std::count(early.begin(), early.end(), '\n'))));
    EXPECT_EQ(f.records(), kMany);
    f.flush();
    EXPECT_EQ(slurp(p), numbered_text(0, kMany));

    // every record back, in order, from the disk and the window
    f.rewind();
    std::string l;
    for (int i = 0; i < kMany; ++i) {
        ASSERT_TRUE(f.read(l)) << i;
        ASSERT_EQ(l, numbered(i));
    }
    EXPECT_FALSE(f.read(l));
    f.backspace();
    ASSERT_TRUE(f.read(l));
    EXPECT_EQ(l, numbered(kMany - 1));

    // a write in the middle drops what followed, and the file is replaced whole
    f.rewind();
    for (int i = 0; i < 5; ++i) f.read(l);
    f.write("new end");
    f.flush();
    EXPECT_EQ(slurp(p), numbered_text(0, 5) + "new end\n");
    EXPECT_EQ(f.lines().size(), 6u);
    f.close();
}

// The same after the window let go of records, without a rewind first: a
// backspace, the whole content through lines(), and a file that is reopened.
TEST(RecordFileWindow, BackspaceAndLinesAfterRecordsLeftMemory) {
    const auto p = scratch("window2.txt");
    {
        kx::RecordFile f(p);
        f.open_new();
        for (int i = 0; i < kMany; ++i) f.write(numbered(i));
        for (int k = 0; k < 3; ++k) f.backspace();
        f.write("replaces the last three");
        const auto& all = f.lines();
        ASSERT_EQ(all.size(), static_cast<std::size_t>(kMany - 2));
        EXPECT_EQ(all[0], numbered(0));
        EXPECT_EQ(all[static_cast<std::size_t>(kMany - 4)], numbered(kMany - 4));
        EXPECT_EQ(all.back(), "replaces the last three");
    }
    EXPECT_EQ(slurp(p), numbered_text(0, kMany - 3) + "replaces the last three\n");
    // opened old, read to its end and appended to
    kx::RecordFile g(p);
    g.open();
    for (std::string l; g.read(l);) {
    }
    for (int i = 0; i < kMany; ++i) g.write(numbered(i));
    g.close();
    EXPECT_EQ(slurp(p), numbered_text(0, kMany - 3) + "replaces the last three\n" + numbered_text(0, kMany));
}

// A file rewound and rewritten holds its new content until flushed, however
// long: the disk keeps the old version until the new one is complete.
TEST(RecordFileWindow, RewrittenFileWaitsForTheFlush) {
    const auto p = scratch("SAVE2");
    {
        std::ofstream o(p);
        o << "old version\n";
    }
    kx::RecordFile f(p);
    f.open();
    f.rewind();
    for (int i = 0; i < kMany; ++i) f.write(numbered(i));
    EXPECT_EQ(slurp(p), "old version\n");
    f.endfile();
    f.flush();
    EXPECT_EQ(slurp(p), numbered_text(0, kMany));
    // and the next version after it, again whole
    f.rewind();
    f.write("third version");
    f.endfile();
    EXPECT_EQ(slurp(p), numbered_text(0, kMany));
    f.close();
    EXPECT_EQ(slurp(p), "third version\n");
}

// Files opened old: written from their start they are replaced without being
// read; a last line without its newline is not run together with the records
// appended after it; records that would not read back as one line stay whole,
// and so do the records of a file never opened.
TEST(RecordFileWindow, OldFilesAndRecordsThatSpanLines) {
    const auto p = scratch("old.txt");
    {
        std::ofstream o(p);
        o << "one\ntwo";
    }
    {
        kx::RecordFile f(p);
        f.open_old();
        std::string l;
        while (f.read(l)) {
        }
        EXPECT_EQ(l, "two");
        f.write("three");
        f.close();
    }
    EXPECT_EQ(slurp(p), "one\ntwo\nthree\n");
    {
        kx::RecordFile f(p);
        f.open();
        for (int i = 0; i < kMany; ++i) f.write(numbered(i));
        f.close();
    }
    EXPECT_EQ(slurp(p), numbered_text(0, kMany));

    kx::RecordFile g(scratch("spans.txt"));
    g.open_new();
    g.write("first\nsecond");
    for (int i = 0; i < kMany; ++i) g.write(numbered(i));
    g.rewind();
    std::string l;
    ASSERT_TRUE(g.read(l));
    EXPECT_EQ(l, "first\nsecond");
    EXPECT_EQ(g.records(), kMany + 1);
    g.close();

    // a file never opened keeps what is written to it and writes nothing
    const auto q = scratch("never_opened.txt");
    kx::RecordFile h(q);
    for (int i = 0; i < kMany; ++i) h.write(numbered(i));
    EXPECT_FALSE(std::filesystem::exists(q));
    ASSERT_EQ(h.lines().size(), static_cast<std::size_t>(kMany));
    EXPECT_EQ(h.lines().back(), numbered(kMany - 1));
}

// A disk that fills while a listing is written: the writes go on (the records
// are held), the next flush names the file, and once there is space again the
// file holds every record exactly once.
TEST(RecordFileFullDisk, FullDiskWhileWritingIsReportedByTheFlushAndRepaired) {
    const auto p = scratch("listing.txt");
    kx::RecordFile f(p);
    f.open_new();
    for (int i = 0; i < kMany / 3; ++i) f.write(numbered(i));
    f.flush();
    {
        DiskLimit full(static_cast<rlim_t>(kx::RecordFile::kSpillBytes + 5000));
        for (int i = kMany / 3; i < kMany; ++i) f.write(numbered(i));   // no stop here
        const std::string msg = stop_text(f);
        EXPECT_NE(msg.find("cannot write file " + p), std::string::npos) << msg;
    }
    f.flush();
    EXPECT_EQ(slurp(p), numbered_text(0, kMany));
}

// A file removed while the run writes it, after records have left memory:
// what is lost cannot be written again, and the flush says so.
TEST(RecordFileWindow, RemovedFileIsReported) {
    const auto p = scratch("removed.txt");
    kx::RecordFile f(p);
    f.open_new();
    for (int i = 0; i < kMany; ++i) f.write(numbered(i));
    std::filesystem::remove(p);
    f.write("one more");
    EXPECT_NE(stop_text(f).find("cannot write file " + p + ": it was removed during the run"), std::string::npos);
}
