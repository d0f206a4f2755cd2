// A whole run of the driver in an empty directory with an input that ends in ENDFI.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "driver/driver.hpp"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, because the first getline fails, so missing
// output shows up later as a text that is not found.
std::vector<std::string> read_lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
}

// The whole line must be equal, blanks included, so these searches also pin the column layout of
// the text.
std::size_t find_line(const std::vector<std::string>& v, const std::string& s, std::size_t from = 0) {
    for (std::size_t k = from; k < v.size(); ++k)
        if (v[k] == s) return k;
    return std::string::npos;
}

// Runs the driver once on a given input and keeps flow.out, VERS and the screen text as lines for
// the checks. The members are empty until run() has returned.
struct EndfiRun : ::testing::Test {
    fs::path dir;
    std::vector<std::string> out, vers;
    std::string screen;
    void run(const std::string& input) {
        // Process id and test name make the directory unique, so tests running side by side do not
        // delete each other's files.
        dir = fs::temp_directory_path() / ("kx_endfi_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream is closed at the end of this statement, so the input is complete on
        // disk before the driver opens it.
        std::ofstream(dir / "flow.inp") << input;
        kx::Run r(dir.string());
        std::ostringstream scr;
        r.screen = &scr;
        kx::driver::kalventrix_omp(r);
        // The files are read back while r still exists, so its records have to be written out
        // first.
        r.files.flush_all();
        screen = scr.str();
        out = read_lines(dir / "flow.out");
        vers = read_lines(dir / "VERS");
    }
};

}  // namespace

TEST_F(EndfiRun, GoesFromStartToEndWithTheSpecifiedTexts) {
    run("Problem title for an ENDFI run\nENDFI\n");
    // the eight file lines of io, all new in an empty directory
    const std::size_t s = find_line(out, " SUMMARY OF DISK FILES");
    // Fatal on purpose: the checks below index relative to s, and npos + 2 would wrap round to a
    // wrong element.
    ASSERT_NE(s, std::string::npos);
    const char* names[] = {"VERS", "MESH", "INCON", "GENER", "FIXPT", "SAVE", "LINEQ", "TABLE"};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(out[s + 2 + k], std::string(" FILE *") + names[k] + "* DOES NOT EXIST --- OPEN AS A NEW FILE");
    // title block
    const std::size_t t = find_line(out, "     PROBLEM TITLE:  Problem title for an ENDFI run");
    ASSERT_NE(t, std::string::npos);
    EXPECT_EQ(out[t - 2], " " + std::string(131, '='));
    EXPECT_EQ(out[t - 1], "");
    // ENDFI message, then the precision box
    const std::size_t e = find_line(out, " HAVE READ KEYWORD *ENDFI* IN FILE INPUT --- BYPASS FLOW SIMULATION   " +
                                             std::string(62, '*'));
    ASSERT_NE(e, std::string::npos);
    EXPECT_EQ(out[e + 1], " OPTIONAL  PRINTOUT OF INPUT DATA (FOR MOP(7).NE.0) IS AVAILABLE");
    const std::string ind(24, ' ');
    EXPECT_EQ(out[e + 3], ind + std::string(84, '*'));
    // The inner widths add up to the border: 1 + 23 + 34 + 25 + 1 = 84 characters.
    EXPECT_EQ(out[e + 4], ind + "*" + std::string(23, ' ') + "EVALUATE FLOATING POINT ARITHMETIC" + std::string(25, ' ') + "*");
    // no mesh counts and no option table
    EXPECT_EQ(find_line(out, " GENER HAS     0 SINKS/SOURCES"), std::string::npos);
    for (const auto& l : out) EXPECT_EQ(l.find("ARRAY *MOP*"), std::string::npos);
    // summary box copied from VERS, each record as 130 characters
    const std::size_t u = find_line(out, "       UNIT    VERSION     DATE                 COMMENTS");
    ASSERT_NE(u, std::string::npos);
    EXPECT_EQ(out[u - 4], " *" + std::string(49, ' ') + "SUMMARY OF PROGRAM UNITS USED" + std::string(51, ' ') + "*");
    EXPECT_EQ(out[u + 1], " " + std::string(131, '_'));
    ASSERT_GE(vers.size(), 2u);
    EXPECT_EQ(vers[0].substr(0, 8), "      IO");
    EXPECT_EQ(vers[1], "      KALVENTRIX V1.0.0    21 Dec. 2026       MAIN PROGRAM");
    // Record k of VERS stands at u + 3 + k. Shorter records are filled with blanks and longer ones
    // cut, so both sides compare at exactly 130 characters.
    for (std::size_t k = 0; k < vers.size(); ++k) {
        std::string padded = vers[k].substr(0, 130);
        padded.resize(130, ' ');
        EXPECT_EQ(out[u + 3 + k], padded);
    }
    // run times: the input time is 0.000 for an ENDFI run
    bool found = false;
    // Without the flag the loop would pass silently if no line began with the elapsed time text.
    for (const auto& l : out) {
        if (l.rfind("    ELAPSED TIME = ", 0) == 0) {
            found = true;
            // The widths sum to 103. The last two, 9 for the number and 4 for " SEC", are the 13
            // characters compared next.
            EXPECT_EQ(l.size(), 19u + 10 + 26 + 10 + 25 + 9 + 4);
            EXPECT_EQ(l.substr(l.size() - 13), "    0.000 SEC");
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(out.back(), "\f");
    EXPECT_NE(screen.find("    END OF KALVENTRIX V1.0.0    SIMULATION"), std::string::npos);
}

TEST_F(EndfiRun, NoverSuppressesTheSummaryButVersIsWritten) {
    run("Title\nNOVER\nENDFI\n");
    EXPECT_EQ(find_line(out, "       UNIT    VERSION     DATE                 COMMENTS"), std::string::npos);
    EXPECT_GE(vers.size(), 2u);
}

TEST_F(EndfiRun, OldLongerVersIsReplaced) {
    // run() empties its directory before it starts, so this test sets up its own in order to have
    // an old VERS in place.
    dir = fs::temp_directory_path() / ("kx_endfi_old_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        // The inner block closes the stream, so all 40 records are on disk before the driver opens
        // VERS.
        std::ofstream v(dir / "VERS");
        for (int k = 0; k < 40; ++k) v << "old record " << k << "\n";
    }
    std::ofstream(dir / "flow.inp") << "T\nENDFI\n";
    kx::Run r(dir.string());
    std::ostringstream scr;
    r.screen = &scr;
    kx::driver::kalventrix_omp(r);
    r.files.flush_all();
    const auto v = read_lines(dir / "VERS");
    for (const auto& l : v) EXPECT_EQ(l.find("old record"), std::string::npos);
    // Writing over only the start of the file would leave most of the 40 old records behind it;
    // the low count shows that the rest is gone too.
    EXPECT_LT(v.size(), 10u);
}

// The executable itself: exit status 0 for an ENDFI run, non-zero and no flow.inp created when it is missing.
TEST(KalventrixExecutable, ExitStatus) {
    const fs::path dir = fs::temp_directory_path() / ("kx_exe_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The program looks for flow.inp in its working directory, hence the cd; && keeps it from
    // running elsewhere if the cd fails.
    const std::string cmd = "cd " + dir.string() + " && " + KX_BINARY + " > screen.txt 2>&1";
    // The run without input has to come first, since the file written below would hide whether the
    // program had created one itself.
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "flow.inp"));
    std::ofstream(dir / "flow.inp") << "T\nENDFI\n";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
