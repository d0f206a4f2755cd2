#pragma once
// The final waters of the time-series grid blocks, written to `chdump.out` as
// water blocks of the chemical-system input so they can seed another run.
#include "common/run.hpp"

namespace kx::chem_output {

void waterchem(Run& r);

}  // namespace kx::chem_output
