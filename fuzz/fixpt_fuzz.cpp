// Fuzz harness of the fixed-state loader: a fixed small mesh and initial
// state, the input as FIXPT; a load that succeeds is applied at a few times
// as the time loop applies it.
#include "driver/mesh_loader.hpp"
#include "driver/rfile.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("FIXPT", data, size);
    kxfuzz::write("MESH", kxfuzz::kMesh);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        f.open_fixed();
        kxfuzz::two_rocks(r);
        r.drv.dx.start = 1;
        if (!kx::driver::load_mesh(r)) return;
        if (!kx::driver::load_fixed_states(r)) return;
        if (!kx::driver::load_initial_conditions(r)) return;
        r.flw.p2.resize(r.drv.nn.nel * r.drv.nn.nk1, 0.0);
        for (double t : {-1.0, 0.0, 5.0, 15.0, 1.0e3, 1.0e9}) kx::driver::fixed_states(r, t);
    });
    return 0;
}
