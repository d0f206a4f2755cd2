/*
 * Equilibrates surfaces last, so that on a restarted run they see the restart state rather than
 * the input's.
 */
#include "chem_setup/setup.hpp"

#include "chem_output/restart.hpp"
#include "chem_setup/init.hpp"
#include "geochem/surface_sites.hpp"

namespace kx::chem_setup {

void chemical_setup(Run& r) {
    LogK25 k25;
    init(r, k25);
    if (r.drv.cyc.kcyc > 0) chem_output::read_restart(r);
    if (r.chin.ichemcons.nads() > 0) geochem::surfequil(r);
}

}  // namespace kx::chem_setup
