/*
 * Gives each test a private directory and a Run working in it, and reads back the files the Run
 * leaves there. The constructor writes the input and names the blocks. The test then sets its
 * options, calls the reader and checks the listings, all before the SoluRun goes out of scope and
 * takes the directory with it.
 */
#pragma once
// A run directory holding one solute.inp and a small mesh, for the tests of
// the control-input reader.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/fixed_format.hpp"
#include "common/run.hpp"

namespace kx::test {

// Binary mode keeps line endings as written, for byte comparison; a file that cannot be opened
// gives an empty string.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> file_lines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> v;
    std::string l;
    while (std::getline(in, l)) v.push_back(l);
    return v;
}

inline std::string fixture(const std::string& name) {
    return slurp(std::filesystem::path(KX_TEST_DATA) / "solute" / name);
}

struct SoluRun {
    std::filesystem::path dir;
    std::unique_ptr<Run> r;
    std::ostringstream screen;

    // `nblocks` elements named "AA  1", "AA  2", ...
    SoluRun(const std::string& tag, const std::string& input, i64 nblocks) {
        // The process id and object address keep parallel test processes, and several SoluRuns in
        // one test, apart.
        dir = std::filesystem::temp_directory_path() /
              ("kx_solu_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "solute.inp", std::ios::binary) << input;
        r = std::make_unique<Run>(dir.string());
        r->screen = &screen;
        r->drv.mop_react.mopr[1] = 0;
        r->drv.mop_react.mopr[4] = 0;
        r->drv.e1.resize(nblocks);
        for (i64 n = 1; n <= nblocks; ++n) r->drv.e1(n) = "AA" + fmt::I(n, 3);
        r->flw.transpor1 = nblocks;
    }
    ~SoluRun() {
        // Members are destroyed in reverse order, so without this the Run would outlive the
        // `screen` it points to, and its directory would be removed under it.
        r.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string out() const { return slurp(dir / "solute.out"); }
    std::string log() const { return slurp(dir / "runlog.out"); }
    std::vector<std::string> out_lines() const { return file_lines(dir / "solute.out"); }
    std::vector<std::string> log_lines() const { return file_lines(dir / "runlog.out"); }
};

}  // namespace kx::test
