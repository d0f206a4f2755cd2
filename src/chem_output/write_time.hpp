#pragma once
// The time-series file: one row per chosen grid block each time it is
// written, in the general layout or in the layout of the CO2 modules (with
// the CO2 inventory file).
#include "common/run.hpp"

namespace kx::chem_output {

void write_time(Run& r);
void write_time_flumq(Run& r);
// The writer of the run's fluid module (the CO2 layout for identifiers 13 to 16).
void write_time_series(Run& r);

}  // namespace kx::chem_output
