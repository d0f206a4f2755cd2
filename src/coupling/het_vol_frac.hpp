#pragma once
// Start-of-run mineral volume fractions given block by block (min_volf.inp),
// echoed to min_volf.out and turned into the blocks' mineral amounts and
// kinetic surface-area data.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

// area(k) and radius(k): the reactive surface area and grain radius given for
// kinetic mineral k by the chemical input.
void get_het_vol_frac(Run& r, const Arr<double>& area, const Arr<double>& radius);

}  // namespace kx::coupling
