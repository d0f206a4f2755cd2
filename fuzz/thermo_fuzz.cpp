// Fuzz harness of the own-format thermodynamic database reader: a small
// chemical system, the input as the database; a read that succeeds is
// followed by the completing pass over the same file.
#include "chem_input/db_readtherm.hpp"
#include "chem_system.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("thermok.dat", data, size);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        kxfuzz::base_system(f.r());
        f.r().chin.thermodat(1) = "thermok.dat";
        kx::chem_input::readtherm_kx(f.r());
        kx::chem_input::readtherm2(f.r());
    });
    return 0;
}
