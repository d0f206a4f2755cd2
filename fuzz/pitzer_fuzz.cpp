// Fuzz harness of the Pitzer parameter section reader: a small aqueous
// system with its Pitzer index; the first byte chooses MOPR(22) and MOPR(23);
// the rest is the parameter file.
#include "chem_input/db_pitzer.hpp"
#include "chem_system.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    kxfuzz::start("pitz.dat", data, size, 1);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        kxfuzz::pitzer_system(r);
        r.drv.mop_react.mopr[22] = flags % 3;
        r.drv.mop_react.mopr[23] = (flags / 3) % 3;
        kx::chem_input::pitz_data(r, "pitz.dat");
    });
    return 0;
}
