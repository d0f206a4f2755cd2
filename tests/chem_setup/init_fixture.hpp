#pragma once
// A run directory for the chemical set-up tests: chemical.inp and the small
// own-format database of the reader tests written into it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "chem_setup/init.hpp"
#include "common/messages.hpp"
#include "common/run.hpp"

namespace inittest {

inline std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
inline std::string data(const std::string& rel) { return read_text(std::string(KX_TEST_DATA) + "/" + rel); }

// Replaces the first occurrence of `from` (which must be there).
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto p = text.find(from);
    EXPECT_NE(p, std::string::npos) << "fixture text not found: " << from;
    if (p != std::string::npos) text.replace(p, from.size(), to);
    return text;
}

// The fixture chemical.inp with no waters and empty zone blocks: for the
// cases that change the chemical system, which the fixture's waters no longer fit.
inline std::string system_only() {
    std::string t = data("chemical/chemical.inp");
    t = t.substr(0, t.find("# initial and injection waters"));
    return t + "# no waters, empty zone blocks (the permeability block drops one record)\n'*'\n*\n*\n*\n*\n*\n*\n*\n";
}

struct InitRun {
    std::filesystem::path dir;
    std::unique_ptr<kx::Run> r;
    std::ostringstream screen;
    kx::chem_setup::LogK25 k25;

    explicit InitRun(const std::string& tag = "") {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string n = "kx_init_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name() + tag;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
        dir = std::filesystem::temp_directory_path() / n;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        r = std::make_unique<kx::Run>(dir.string());
        r->screen = &screen;
        // the limits the solute input would give: the waters' solver and the salinity cap
        auto& ci = r->chin;
        ci.constraints(1) = 1e-4;
        ci.constraints(2) = 6.0;
        ci.constraints(3) = std::log10(6.0);
        ci.convergence(3) = 1e-9;
        ci.iconvergence(3) = 100;
        write("thermok.dat", data("thermodb/own_format.dat"));
    }
    ~InitRun() {
        r.reset();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
    void run(const std::string& chemical_inp) {
        write("chemical.inp", chemical_inp);
        kx::chem_setup::init(*r, k25);
    }
    std::vector<std::string> chem() { return kx::chem_input::chemout(*r).lines(); }
    std::vector<std::string> log() { return kx::chem_input::runlog(*r).lines(); }
    static bool has(const std::vector<std::string>& lines, const std::string& s) {
        for (const auto& l : lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};

}  // namespace inittest
