// Fuzz harness of the flow-input reader: each input is a flow.inp (title
// record first), read as the run driver reads it, with the dimension check
// that follows. Mesh generation (MESHM) and the copies of ELEME, CONNE,
// GENER and INCON into their files run inside the reader.
#include "driver/input.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("flow.inp", data, size);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& inp = f.r().files.get("flow.inp");
        inp.open_old();
        std::string title;
        if (!inp.read(title)) return;
        f.r().drv.title = title;
        f.open_fixed();
        kx::driver::input(f.r());
        kx::driver::check_dimensions(f.r());
    });
    return 0;
}
