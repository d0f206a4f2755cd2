// Fuzz harness of the chemical-system input: the input as chemical.inp, set
// up against the small own-format database of the tests (which the set-up
// reads as it assembles the system).
#include <filesystem>

#include "chem_setup/init.hpp"
#include "fuzz_run.hpp"

#ifndef KX_THERMODB
#error "KX_THERMODB must name an own-format database"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("chemical.inp", data, size);
    std::error_code ec;
    std::filesystem::create_symlink(KX_THERMODB, kxfuzz::run_dir() + "/thermok.dat", ec);
    kxfuzz::FuzzRun f;
    kx::chem_setup::LogK25 k25;
    kxfuzz::guarded([&] { kx::chem_setup::init(f.r(), k25); });
    return 0;
}
