// libFuzzer harness for the flow-input reader: each input is a flow.inp
// (title record first). Reading must end normally or with a RunStop; any
// other exception, a sanitizer report or a hang is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/messages.hpp"
#include "common/run.hpp"
#include "driver/input.hpp"

namespace {

std::string run_dir() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kx_input_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = run_dir();
    for (const char* name : {"MESH", "INCON", "GENER", "VERS", "FOFT", "GOFT", "COFT", "GASOBS.DAT"})
        std::filesystem::remove(dir + "/" + name);
    {
        std::ofstream f(dir + "/flow.inp", std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ostringstream screen;
    kx::Run r(dir);
    r.screen = &screen;
    try {
        auto& inp = r.files.get("flow.inp");
        inp.open_old();
        std::string title;
        if (!inp.read(title)) return 0;
        r.drv.title = title;
        r.out().open_new();
        for (const char* name : {"VERS", "MESH", "INCON", "GENER", "FIXPT", "SAVE", "LINEQ", "TABLE"}) {
            auto& f = r.files.get(name);
            f.open();
            f.rewind();
        }
        r.vers.attach(&r.files.get("VERS"));
        kx::driver::input(r);
    } catch (const kx::RunStop&) {
    }
    return 0;
}
