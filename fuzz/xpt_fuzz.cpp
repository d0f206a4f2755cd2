// Fuzz harness of the pressure-temperature grid database reader: a small
// chemical system, the input as the database; a read that succeeds is
// followed by log K interpolations inside and outside the grid.
#include <vector>

#include "chem_input/db_highpt.hpp"
#include "chem_system.hpp"
#include "fuzz_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kxfuzz::start("thermok.dat", data, size);
    kxfuzz::FuzzRun f;
    kxfuzz::guarded([&] {
        auto& r = f.r();
        kxfuzz::base_system(r);
        r.chin.thermodat(1) = "thermok.dat";
        kx::chem_input::readtherm_xpt(r);
        std::vector<double> aq(64), mn(64), gs(16), kn(64), wm(64), wk(64);
        for (double t : {-10.0, 0.0, 25.0, 150.0, 400.0})
            for (double p : {-1.0, 1.0, 100.0, 1.0e4}) {
                double adh = 0, bdh = 0, bnacl = 0, bion = 0;
                kx::chem_input::assign_highpt(r, t, t + 273.15, p, adh, bdh, bnacl, bion, aq, mn, gs, kn, wm, wk);
            }
    });
    return 0;
}
