// Fuzz harness of the EQ3/6-style database reader: a small chemical system,
// the input as the database.
#include "chem_input/db_eq36.hpp"
#include "chem_system.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("data0.tst", data, size);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        kxfuzz::base_system(r);
        kxfuzz::set_names(r, 0, {"H2O", "H+", "Ca++", "Cl-", "Na+", "HCO3-", "O2(aq)"});
        r.chin.solute11(1) = 7;
        r.chin.solute11(2) = 7;
        r.chin.thermodat(2) = "data0.tst";
        kx::chem_input::readtherm_eq36(r);
    });
    return 0;
}
