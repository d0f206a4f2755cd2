// Fuzz harness of the sink and source loader: a fixed small mesh, the input
// as GENER (with the wellbore-table files it may name, from the same input
// after a line "%%file NAME").
#include "driver/mesh_loader.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::empty_dir();
    // Split off wellbore-table files: "%%file NAME" lines start one.
    std::string text(reinterpret_cast<const char*>(data), size), gener;
    std::string name = "GENER", body;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(at, nl - at);
        if (line.rfind("%%file ", 0) == 0 && line.size() > 7 && line.find('/') == std::string::npos) {
            kxfuzz::write(name, body);
            name = line.substr(7);
            body.clear();
        } else {
            body += line + (nl < text.size() ? "\n" : "");
        }
        at = nl + 1;
    }
    kxfuzz::write(name, body);
    kxfuzz::write("MESH", kxfuzz::kMesh);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        f.open_fixed();
        kxfuzz::two_rocks(r);
        if (!kx::driver::load_mesh(r)) return;
        kx::driver::load_sources(r);
    });
    return 0;
}
