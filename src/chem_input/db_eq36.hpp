#pragma once
// Reader of a thermodynamic database in the EQ3/6 data0 layout, with the
// rewriting of reactions through auxiliary basis species.
#include "common/run.hpp"

namespace kx::chem_input {

inline constexpr i64 EQ36_NTEMP = 8;

// Reads the data0 file named by thermodat(2) for the run's chemical system.
void readtherm_eq36(Run& r);

}  // namespace kx::chem_input
