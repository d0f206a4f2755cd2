// Fuzz harness of the initial-condition loader (INCON, and SAVE files read
// as INCON): a fixed small mesh; the first byte chooses START (bit 0) and
// POISE weights (bit 1); the rest is INCON. A load that succeeds writes SAVE
// back, as the time loop does.
#include "driver/mesh_loader.hpp"
#include "driver/rfile.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    kxfuzz::start("INCON", data, size, 1);
    kxfuzz::write("MESH", kxfuzz::kMesh);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        f.open_fixed();
        kxfuzz::two_rocks(r);
        r.drv.dx.start = flags & 1;
        if (!kx::driver::load_mesh(r)) return;
        if (flags & 2) {
            r.drv.poiseu.nlines = 1;
            r.drv.poiseu.weight.resize(r.drv.nn.nel, 0.5);
        }
        if (!kx::driver::load_initial_conditions(r)) return;
        kx::driver::wrifi(r);
    });
    return 0;
}
