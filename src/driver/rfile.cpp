// The grid loader's entry point and the mesh counts the driver prints after it.
#include "driver/rfile.hpp"

#include <string>

#include "common/fixed_format.hpp"
#include "driver/mesh_loader.hpp"

namespace kx::driver {

// The order matters: elements come first, then sources, fixed states and initial conditions. A
// loader that returns false ends the sequence, and the later ones are not called.
void rfile(Run& r) {
    const i64 ncall = r.vers.call("RFILE", "RFILE     1.0      21 December 2026",
                                  "INITIALIZE DATA FROM FILES *MESH* OR *MINC*, *GENER*, AND *INCON*",
                                  std::string(47, ' ') + "also initializes permeability modifiers and coordinate arrays");
    grid_io::vers_extra(r, ncall, std::string(47, ' ') + "and optionally reads tables with flowing wellbore pressures");
    r.out().write("");
    if (!load_mesh(r)) return;
    if (!load_sources(r)) return;
    if (!load_fixed_states(r)) return;
    load_initial_conditions(r);
}

// Meant to run after rfile, since it prints the counts as they stand in r.drv.
void print_mesh_counts(Run& r) {
    auto& d = r.drv;
    r.out().write("");
    r.out().write(" MESH HAS" + fmt::I(d.nn.nel, 7) + " ELEMENTS (" + fmt::I(d.bc, 7) + " ACTIVE) AND" +
                  fmt::I(d.nn.ncon, 7) + " CONNECTIONS (INTERFACES) BETWEEN THEM");
    r.out().write(" GENER HAS" + fmt::I(d.nn.nogn, 6) + " SINKS/SOURCES");
    // ran2 is 0 when pmin found no SEED domain; the values 1 to 3 all give the same line.
    if (d.ran2 != 0) r.out().write(" BLOCK-BY-BLOCK PERMEABILITY MODIFICATION IS IN EFFECT");
}

}  // namespace kx::driver
