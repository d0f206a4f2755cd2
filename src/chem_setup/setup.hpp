#pragma once
// The chemical set-up of a reactive run from its input files.
#include "common/run.hpp"

namespace kx::chem_setup {

// Reads all of chemical.inp (the chemical system, the waters and the zones),
// which sizes and fills the per-block chemical state; on a restarted run
// (step count above 0) reads the chemical restart file; equilibrates the
// sorbing surfaces with the initial waters when the system has surface
// complexes. The time loop calls it once through `cpl.chemical_init`.
void chemical_setup(Run& r);

}  // namespace kx::chem_setup
