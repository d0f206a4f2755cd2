#pragma once
// Readers of the own-format thermodynamic database: the full read that fills
// the chemical system's tables, and the pass that only completes values an
// earlier reader left unset.
#include "common/run.hpp"

namespace kx::chem_input {

// Reads the database named by thermodat(1) for the run's chemical system.
void readtherm_kx(Run& r);

// Completes molecular weights, molar volumes and gas diameters still 0 from
// the database named by thermodat(1).
void readtherm2(Run& r);

}  // namespace kx::chem_input
