#pragma once
// Snapshot plot files of the chemistry over the grid: the aqueous, mineral
// and gas files, the saturation-index, rate and surface-area files, and the
// thermal-property and reaction-heat files, each one block of rows per call.
#include "common/run.hpp"

namespace kx::chem_output {

void write_plot(Run& r);

}  // namespace kx::chem_output
