// Output that cannot be written, and runs killed part-way: a full disk is
// reported and fails the run; a killed run leaves its listing up to the last
// printout and a complete restart file.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "run_support.hpp"

using namespace kxrun;

namespace {

fs::path radial(double timax = 0.0) {
    const auto dir = scratch();
    std::string text;
    for (const auto& l : read_lines(fs::path(KX_SOURCE_DIR) / "examples" / "radial_co2" / "flow.inp"))
        text += (timax > 0.0 && l.rfind("0.0000e+008.6400e+06", 0) == 0 ? "0.0000e+00" + std::string("8.6400e+09") + l.substr(20) : l) + "\n";
    write_file(dir / "flow.inp", text);
    return dir;
}

// A SAVE file is complete: its header's element count of element groups, then
// the restart section.
bool complete_save(const fs::path& p, std::size_t nel) {
    const auto L = read_lines(p);
    if (L.empty()) return false;
    if (L[0].find("INCON -- INITIAL CONDITIONS FOR") != 0) return false;
    if (std::stoul(L[0].substr(31, 7)) != nel) return false;
    // each element: a first record and one record of 4 primary variables
    return L.size() == 1 + 2 * nel + 2 && L[1 + 2 * nel] == "+++  " && L.back().size() == 45;
}

}  // namespace

// Files may not grow past 48 kB (as on a disk that fills up): the listing
// cannot be written in full; the run names it on the screen and fails.
TEST(OutputFaults, FullDiskIsReportedAndFailsTheRun) {
    const auto dir = radial();
    const std::string cmd = "cd '" + dir.string() + "' && bash -c \"trap '' XFSZ; ulimit -f 48; exec '" +
                            std::string(KX_BINARY) + "'\" > screen.txt 2>&1";
    const int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_NE(WEXITSTATUS(st), 0);
    const std::string screen = read_file(dir / "screen.txt");
    EXPECT_NE(screen.find("cannot write file flow.out"), std::string::npos) << screen;
    // what did reach the disk is whole: the restart file is complete or was never replaced
    const auto save = read_lines(dir / "SAVE");
    if (!save.empty()) {
        EXPECT_TRUE(complete_save(dir / "SAVE", read_mesh(dir / "MESH").size()));
    }
}

// A long run killed once it has printed and written a restart file: the
// listing on disk holds the printout, and SAVE is complete.
TEST(OutputFaults, KilledRunKeepsItsListingAndACompleteRestartFile) {
    const auto dir = radial(8.64e9);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::setenv("OMP_NUM_THREADS", "1", 1);
        if (!std::freopen("screen.txt", "w", stdout)) ::_exit(126);
        ::execl(KX_BINARY, KX_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool printed = false;
    for (int i = 0; i < 1200 && !printed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        printed = read_file(dir / "flow.out").find("OUTPUT DATA AFTER") != std::string::npos &&
                  !read_lines(dir / "SAVE").empty();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(137));
    ::kill(child, SIGKILL);
    int st = 0;
    ::waitpid(child, &st, 0);
    ASSERT_TRUE(printed) << "no printout and restart file on disk within 60 s";
    EXPECT_TRUE(WIFSIGNALED(st)) << "the run ended before it was killed";
    const std::string out = read_file(dir / "flow.out");
    EXPECT_NE(out.find("OUTPUT DATA AFTER (   1,"), std::string::npos);
    EXPECT_NE(out.find(" WRITE FILE *SAVE* AFTER    100 TIME STEPS"), std::string::npos);
    EXPECT_TRUE(complete_save(dir / "SAVE", read_mesh(dir / "MESH").size()));
    EXPECT_FALSE(read_lines(dir / "iterflow.out").empty());
}
