// Fuzz harness of the mesh loader. The first byte chooses the options the
// loader follows (bit 0: print level KDATA 4 with element-to-connection lists,
// direction vectors and the plot table; bit 1: MOP(7) messages; bit 2: plot
// format 1 with NX x NY x NZ from the next bytes; bit 3: read MINC instead of
// MESH); the rest is the mesh file.
#include "driver/mesh_loader.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    const std::size_t skip = (flags & 4) && size >= 4 ? 4 : 1;
    kxfuzz::start(flags & 8 ? "MINC" : "MESH", data, size, skip);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        f.open_fixed();
        kxfuzz::two_rocks(r);
        auto& d = r.drv;
        d.dop.kdata = flags & 1 ? 4 : 1;
        d.svz.mop[7] = flags & 2 ? 1 : 0;
        if ((flags & 4) && size >= 4) {
            d.plotting.format = 1;
            d.plotting.nx = data[1] % 8;
            d.plotting.ny = data[2] % 8;
            d.plotting.nz = data[3] % 8;
        }
        if (flags & 8) d.mmc.minc_count = 1;
        kx::driver::load_mesh(r);
    });
    return 0;
}
