/*
 * Constructing a TestRun gives the running test an empty directory, a kx::Run opened on it, screen
 * output captured in a string stream, and database tables sized before any name is set. A test
 * then takes fixture text, alters it if needed, writes it into that directory and runs a reader on
 * it. The search helpers fetch the lines of the run log or the chemical output afresh on each
 * call, so they see what has been written up to then.
 */
#pragma once
// Shared set-up of the database-reader tests: a run in its own directory,
// fixture text written into it, and the chemical system of the fixtures.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "common/run.hpp"

namespace dbtest {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string fixture(const std::string& name) { return read_text(std::string(KX_TEST_DATA) + "/thermodb/" + name); }

// Replaces the first occurrence of `from` (which must be there).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto p = text.find(from);
    // EXPECT_NE is used because the fatal ASSERT form cannot stand in a function that returns a
    // value; a missing text is recorded as a failure and the input comes back unchanged.
    EXPECT_NE(p, std::string::npos) << "fixture text not found: " << from;
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
}

struct TestRun {
    std::filesystem::path dir;
    std::unique_ptr<kx::Run> r;
    std::ostringstream screen;

    TestRun() {
        // This is null outside a running test, so a TestRun must be constructed inside a test body
        // or fixture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep tests run in parallel from sharing a directory.
        dir = std::filesystem::temp_directory_path() /
              (std::string("kx_db_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        r = std::make_unique<kx::Run>(dir.string());
        r->screen = &screen;
        kx::chem_input::size_db_tables(r->chin);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir / name) << text;
    }
    std::vector<std::string> log() { return kx::chem_input::runlog(*r).lines(); }
    std::vector<std::string> chem() { return kx::chem_input::chemout(*r).lines(); }
    bool log_has(const std::string& s) {
        for (const auto& l : log())
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
    bool chem_has(const std::string& s) {
        for (const auto& l : chem())
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
    // Names of one group of the chemical system.
    void set_names(kx::i64 first, const std::vector<std::string>& ns) {
        // The group's offset is zero-based and the table one-based: with first = 10, the names go
        // to entries 11, 12 and so on.
        for (std::size_t i = 0; i < ns.size(); ++i) r->chin.names(first + 1 + static_cast<kx::i64>(i)) = ns[i];
    }
};

}  // namespace dbtest
