/*
 * Gives each grid-loader test a private run directory under the system temporary path and a Run
 * opened on it. The constructor clears and fills the directory, then calls reset(), which builds
 * the Run, opens its files and sets the material values. A test that changes a file on disk calls
 * reset() again and sets its run-control values after that, because the new Run does not carry
 * over the earlier ones. Destruction removes the directory.
 */
#pragma once
// Scratch run directories for the grid-loader tests.
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/run.hpp"
#include "driver/rfile.hpp"

namespace kx::test {

namespace fs = std::filesystem;

class GridRun {
public:
    // A fresh directory (named after the running test) holding copies of the
    // files of tests/data/grid/<fixture> (none when fixture is empty).
    explicit GridRun(const std::string& fixture = "", const std::string& tag = "") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel test processes apart, and tag separates several runs made
        // within one test. Construct only while a test is running, since current_test_info() is
        // null otherwise.
        dir = fs::temp_directory_path() /
              ("kx_grid_" + std::to_string(::getpid()) + "_" + std::string(info->test_suite_name()) + "_" + info->name() + tag);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!fixture.empty())
            for (const auto& e : fs::directory_iterator(fs::path(KX_TEST_DATA) / "grid" / fixture))
                fs::copy_file(e.path(), dir / e.path().filename());
        reset();
    }
    ~GridRun() {
        // The Run goes before its directory is removed, and before screen, to which it was given a
        // pointer.
        run.reset();
        std::error_code ec;
        // The error_code overload reports a failure through ec instead of throwing from the
        // destructor.
        fs::remove_all(dir, ec);
    }

    // A new Run on the same directory (files as they are on disk now).
    void reset() {
        // Writes pending in the old Run must reach the disk before the new one opens the same
        // files.
        if (run) run->files.flush_all();
        run = std::make_unique<Run>(dir.string());
        screen.str("");
        run->screen = &screen;
        run->out().open_new();
        for (const char* f : {"MESH", "GENER", "FIXPT", "INCON", "SAVE"}) run->files.get(f).open();
        two_rocks();
    }

    // Materials ROCK1 and ROCK2 and the run-control values the loader reads.
    void two_rocks() {
        auto& d = run->drv;
        d.solid.nm = 2;
        d.soch[1] = "ROCK1";
        d.soch[2] = "ROCK2";
        d.solid.por[1] = 0.1;
        d.solid.por[2] = 0.2;
        // The first index is the direction, 1 to 3, the second the material.
        d.solid.per[1][1] = 1.0e-13, d.solid.per[2][1] = 2.0e-13, d.solid.per[3][1] = 3.0e-14;
        d.solid.per[1][2] = 4.0e-13, d.solid.per[2][2] = 5.0e-13, d.solid.per[3][2] = 6.0e-14;
        d.dx.scale = 1.0;
        d.nn.nk = 3;
        d.nn.nk1 = 4;
    }

    void write(const std::string& name, const std::vector<std::string>& lines) {
        std::ofstream o(dir / name);
        for (const auto& l : lines) o << l << '\n';
    }
    std::vector<std::string> file_lines(const std::string& name) {
        // Lines still buffered by the Run would otherwise be missed.
        run->files.flush_all();
        std::ifstream i(dir / name);
        std::vector<std::string> v;
        for (std::string l; std::getline(i, l);) v.push_back(l);
        return v;
    }
    static std::vector<std::string> read_fixture(const std::string& fixture, const std::string& name) {
        std::ifstream i(fs::path(KX_TEST_DATA) / "grid" / fixture / name);
        std::vector<std::string> v;
        for (std::string l; std::getline(i, l);) v.push_back(l);
        return v;
    }
    const std::vector<std::string>& out() { return run->out().lines(); }
    bool out_has(const std::string& line) {
        const auto& o = out();
        return std::find(o.begin(), o.end(), line) != o.end();
    }
    i64 out_count(const std::string& prefix) {
        i64 n = 0;
        for (const auto& l : out())
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    Run& r() { return *run; }
    fs::path dir;
    std::unique_ptr<Run> run;
    std::ostringstream screen;
};

}  // namespace kx::test
