/*
 * Checks the driver's stages one at a time, then its start-up and its stops. The file report, the
 * precision box and the option table are called directly on a fresh Run whose output the test has
 * opened, and their lines are compared by position. The remaining tests go through the full entry
 * point with a missing or empty flow.inp, where the run has to end in RunStop. Each test works in
 * its own scratch directory, so files left by one cannot change what another finds.
 */
#include "driver/banner.hpp"
#include "driver/driver.hpp"
#include "common/messages.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Returns an empty directory under one parent per process. A second call with the same name wipes
// the first one's files, so each test passes its own name.
fs::path scratch_dir(const std::string& name) {
    auto d = fs::temp_directory_path() / ("kx_drv_" + std::to_string(::getpid())) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Returns a copy, which the caller's const reference keeps alive. It is a snapshot: records
// written afterwards do not appear in it.
std::vector<std::string> lines_of(const kx::RecordFile& f) { return f.lines(); }

}  // namespace

TEST(RunDriver, IoReportsAndCreatesTheEightFilesInAnEmptyDirectory) {
    const auto dir = scratch_dir("io_empty");
    kx::Run r(dir.string());
    r.out().open_new();
    kx::driver::io(r);
    const auto& l = lines_of(r.out());
    // The heading is at index 2 and the eight file lines fill 4 to 11, which makes 12. The check
    // is fatal because the loop below indexes up to l[11].
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[2], " SUMMARY OF DISK FILES");
    const char* names[] = {"VERS", "MESH", "INCON", "GENER", "FIXPT", "SAVE", "LINEQ", "TABLE"};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(l[4 + k], std::string(" FILE *") + names[k] + "* DOES NOT EXIST --- OPEN AS A NEW FILE");
        EXPECT_TRUE(fs::exists(dir / names[k])) << names[k];
    }
}

TEST(RunDriver, IoOnExistingFilesAndVersIsRewritten) {
    const auto dir = scratch_dir("io_old");
    for (const char* n : {"VERS", "MESH", "INCON", "GENER", "FIXPT", "SAVE", "LINEQ", "TABLE"}) {
        std::ofstream(dir / n) << "old line 1\nold line 2\nold line 3\n";
    }
    {
        // The Run lives only in this block, so it is flushed and gone before VERS is read from
        // disk.
        kx::Run r(dir.string());
        r.out().open_new();
        kx::driver::io(r);
        const auto& l = r.out().lines();
        // VERS, MESH and SAVE have two blanks before EXISTS
        EXPECT_EQ(l[4], " FILE *VERS*  EXISTS --- OPEN AS AN OLD FILE");
        EXPECT_EQ(l[5], " FILE *MESH*  EXISTS --- OPEN AS AN OLD FILE");
        EXPECT_EQ(l[6], " FILE *INCON* EXISTS --- OPEN AS AN OLD FILE");
        EXPECT_EQ(l[9], " FILE *SAVE*  EXISTS --- OPEN AS AN OLD FILE");
        r.files.flush_all();
    }
    std::ifstream v(dir / "VERS");
    std::string first, second;
    std::getline(v, first);
    EXPECT_EQ(first.substr(0, 8), "      IO");
    // The old file had three lines, so a second record here would mean that only its beginning was
    // overwritten.
    EXPECT_FALSE(std::getline(v, second)) << "old VERS content must be replaced";
}

TEST(RunDriver, PrecisionBox) {
    const auto dir = scratch_dir("flop");
    // Zero stands for no user value and must be replaced by the default; 1.0e-7 must come through
    // unchanged.
    for (double user : {0.0, 1.0e-7}) {
        kx::Run r(dir.string());
        r.out().open_new();
        r.drv.contst.dfac = user;
        kx::driver::flop(r);
        const auto& l = r.out().lines();
        ASSERT_EQ(l.size(), 12u);
        const std::string ind(24, ' ');
        EXPECT_EQ(l[0], "");
        EXPECT_EQ(l[1], ind + std::string(84, '*'));
        EXPECT_EQ(l[2], ind + "*                       EVALUATE FLOATING POINT ARITHMETIC                         *");
        EXPECT_EQ(l[5], ind + "* FLOATING POINT PROCESSOR HAS APPROXIMATELY 15 SIGNIFICANT DIGITS                 *");
        // The default is 2^-26, the square root of the double precision epsilon 2^-52, about
        // 1.49e-8.
        EXPECT_EQ(l[7], ind + "* DEFAULT VALUE OF INCREMENT FACTOR FOR NUMERICAL DERIVATIVES IS DFAC = 0.1490E-07 *");
        if (user == 0.0) {
            EXPECT_EQ(l[8], ind + "* DEFAULT VALUE FOR DFAC WILL BE USED                                              *");
            EXPECT_DOUBLE_EQ(r.drv.contst.dfac, 1.4901161193847656e-8);
        } else {
            EXPECT_EQ(l[8], ind + "* USER-SPECIFIED VALUE DFAC = 0.1000E-06 WILL BE USED                              *");
            EXPECT_DOUBLE_EQ(r.drv.contst.dfac, 1.0e-7);
        }
        // Every line of the box is 24 blanks plus 84 characters, 108 in all. The first and last
        // lines of the output lie outside the box and are skipped.
        for (std::size_t k = 1; k + 1 < l.size(); ++k) EXPECT_EQ(l[k].size(), 108u) << k;
    }
}

TEST(RunDriver, OptionTableShowsValuesInColumnFourLabels) {
    const auto dir = scratch_dir("opt");
    kx::Run r(dir.string());
    r.out().open_new();
    // Three different values, so a value printed beside the wrong label is noticed. The index is
    // the option number itself, with no shift by one.
    r.drv.svz.mop[1] = 2;
    r.drv.svz.mop[21] = 5;
    r.drv.svz.mop[16] = 4;
    kx::driver::option_table(r);
    const auto& l = r.out().lines();
    EXPECT_EQ(l[0], "\f");
    EXPECT_EQ(l[1], " " + std::string(131, '*'));
    EXPECT_EQ(l[2].size(), 132u);
    EXPECT_EQ(l[2].back(), '*');
    int labels = 0;
    for (const auto& s : l) {
        // rfind with position 0 tests only the start of the line, so this is a prefix check.
        if (s.rfind("   MOP(", 0) == 0) {
            ++labels;
            EXPECT_EQ(s[3], 'M') << s;
        }
        if (s.rfind("   MOP(1)  =", 0) == 0) {
            // One-digit and two-digit labels both take 12 characters up to the equals sign, so the
            // two-character value begins at index 12 in either case.
            EXPECT_EQ(s.substr(12, 2), " 2");
        }
        if (s.rfind("   MOP(21) =", 0) == 0) {
            EXPECT_EQ(s.substr(12, 2), " 5");
        }
        if (s.rfind("   MOP(16) =", 0) == 0) {
            EXPECT_EQ(s.substr(12, 2), " 4");
        }
    }
    EXPECT_EQ(labels, 20);  // MOP(2)..MOP(6) share one line
    EXPECT_EQ(l.back(), " " + std::string(131, '*'));
    EXPECT_EQ(l[l.size() - 2], "");
}

TEST(RunDriver, MissingFlowInputIsNotCreatedAndStops) {
    const auto dir = scratch_dir("noinput");
    kx::Run r(dir.string());
    std::ostringstream screen;
    r.screen = &screen;
    EXPECT_THROW(kx::driver::kalventrix_omp(r), kx::RunStop);
    // Opening a missing file in a mode that creates it would leave an empty flow.inp behind, which
    // a later run would then find.
    EXPECT_FALSE(fs::exists(dir / "flow.inp"));
}

TEST(RunDriver, EmptyFlowInputStopsNamingTheFile) {
    const auto dir = scratch_dir("emptyinput");
    std::ofstream(dir / "flow.inp").close();
    kx::Run r(dir.string());
    std::ostringstream screen;
    r.screen = &screen;
    // Caught by hand because the message is examined too; EXPECT_THROW would check the type alone.
    try {
        kx::driver::kalventrix_omp(r);
        FAIL() << "expected a stop";
    } catch (const kx::RunStop& s) {
        EXPECT_NE(std::string(s.what()).find("flow.inp"), std::string::npos);
    }
}

TEST(RunDriver, StartupScreenLines) {
    const auto dir = scratch_dir("screen");
    kx::Run r(dir.string());
    std::ostringstream screen;
    r.screen = &screen;
    // The directory holds no flow.inp, so the run stops early, but the start-up lines must already
    // be on the screen by then.
    EXPECT_THROW(kx::driver::kalventrix_omp(r), kx::RunStop);
    std::istringstream in(screen.str());
    std::vector<std::string> l;
    for (std::string s; std::getline(in, s);) l.push_back(s);
    ASSERT_GE(l.size(), 9u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "      ----------- KALVENTRIX V1.0.0    -------");
    EXPECT_EQ(l[2], "                       EOS 14");
    EXPECT_EQ(l[3], "                   21 Dec. 2026");
    EXPECT_EQ(l[5], "     ***** OpenMP Parallel Code Settings **** ");
    EXPECT_EQ(l[6].substr(0, 46), "    *** maximum number of threads allotted  = ");
    // The text before the number is 46 characters long, which leaves a field of three for the
    // thread count: 46 + 3 = 49.
    EXPECT_EQ(l[6].size(), 49u);
    EXPECT_EQ(l[7].substr(0, 46), "    *** maximum number of threads available = ");
}
