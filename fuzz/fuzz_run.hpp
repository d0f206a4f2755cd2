#pragma once
// Shared set-up of the fuzz harnesses: one scratch run directory per process,
// emptied before each input; the input written there under the name of the
// file it stands for; a Run whose screen output is discarded. A harness lets
// RunStop (a clean stop with a message) pass and nothing else: any other
// exception, a sanitizer report, a leak or a hang is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/messages.hpp"
#include "common/run.hpp"

namespace kxfuzz {

inline const std::string& run_dir() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kx_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

inline void empty_dir() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(run_dir(), ec)) std::filesystem::remove_all(e.path(), ec);
}

inline void write(const std::string& name, const char* data, std::size_t size) {
    std::ofstream f(run_dir() + "/" + name, std::ios::binary);
    f.write(data, static_cast<std::streamsize>(size));
}
inline void write(const std::string& name, const std::string& text) { write(name, text.data(), text.size()); }

// A fresh directory holding `name` with the input bytes from `skip` on.
inline void start(const std::string& name, const std::uint8_t* data, std::size_t size, std::size_t skip = 0) {
    empty_dir();
    if (skip > size) skip = size;
    write(name, reinterpret_cast<const char*>(data) + skip, size - skip);
}

struct FuzzRun {
    std::ostringstream screen;
    std::unique_ptr<kx::Run> run;
    FuzzRun() : run(std::make_unique<kx::Run>(run_dir())) { run->screen = &screen; }
    kx::Run& r() { return *run; }
    // The listing and the fixed files as the run driver opens them.
    void open_fixed() {
        run->out().open_new();
        for (const char* name : {"VERS", "MESH", "INCON", "GENER", "FIXPT", "SAVE", "LINEQ", "TABLE"}) {
            auto& f = run->files.get(name);
            f.open();
            f.rewind();
        }
        run->vers.attach(&run->files.get("VERS"));
    }
};

// Calls f; a RunStop is a clean end.
template <class F>
void guarded(F&& f) {
    try {
        f();
    } catch (const kx::RunStop&) {
    }
}

}  // namespace kxfuzz

namespace kxfuzz {

// The materials and run-control values the grid loader reads: ROCK1, ROCK2,
// NK = 3, SCALE 1.
inline void two_rocks(kx::Run& r) {
    auto& d = r.drv;
    d.solid.nm = 2;
    d.soch[1] = "ROCK1";
    d.soch[2] = "ROCK2";
    d.solid.por[1] = 0.1;
    d.solid.por[2] = 0.2;
    for (int k = 1; k <= 3; ++k) d.solid.per[static_cast<std::size_t>(k)][1] = d.solid.per[static_cast<std::size_t>(k)][2] = 1.0e-13;
    d.dx.scale = 1.0;
    d.nn.nk = 3;
    d.nn.nk1 = 4;
    d.nn.neq = 4;
    d.nnn.nk_init = 3;
    d.nnn.nvar_init = 4;
    d.defini[1] = 1.0e5;
    d.defini[4] = 20.0;
}

// A small mesh for the harnesses of the files that refer to it: five active
// elements, one inactive, connections between them.
inline const char* kMesh =
    "ELEME\n"
    "A1  1          ROCK1       1.0       0.5       0.3       0.0       0.0       0.0\n"
    "A1  2              2       2.0       0.0       0.8       3.0       4.0       0.0\n"
    "A1  3          ROCK1       3.0       0.0       0.0       0.0       0.0     -10.0\n"
    "B1  1          ROCK2       1.0         0         0         0         0         0\n"
    "B1  2             00       4.0         0         0         0         0         0\n"
    "B1  3          ROCK2      -1.0         0         0         0         0         0\n"
    "\n"
    "CONNE\n"
    "A1  1A1  2                   1       0.5       0.5       1.0       0.0       0.0\n"
    "A1  2A1  3                   2       1.0       2.0       2.5       0.0       0.0\n"
    "A1  3B1  1                   3       5.0       0.1       4.0      -1.0       0.0\n"
    "B1  1B1  2                   1      0.25      0.75       3.0       0.0       0.7\n"
    "B1  2B1  3                   1      0.25      0.75       3.0       0.0       0.7\n"
    "\n";

}  // namespace kxfuzz
