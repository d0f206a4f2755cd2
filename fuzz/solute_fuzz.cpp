// Fuzz harness of the transport and chemistry control input: the input as
// solute.inp, read for a mesh of twelve grid blocks (zones name blocks by
// number and by name).
#include "chem_input/readsolu.hpp"
#include "common/fixed_format.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("solute.inp", data, size);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        r.drv.mop_react.mopr[1] = 0;
        r.drv.mop_react.mopr[4] = 0;
        const kx::i64 nblocks = 12;
        r.drv.e1.resize(nblocks);
        for (kx::i64 n = 1; n <= nblocks; ++n) r.drv.e1(n) = "AA" + kx::fmt::I(n, 3);
        r.flw.transpor1 = nblocks;
        kx::chem_input::readsolu(r);
    });
    return 0;
}
