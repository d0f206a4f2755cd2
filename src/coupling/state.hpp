#pragma once
// Sizing of the coupling's per-block arrays to the grid and the chemical system.
#include "common/run.hpp"

namespace kx::coupling {

// Sizes every per-block array of the flow-to-chemistry transfer and of the
// reactive step for NEL blocks, npri components and ngas gases; arrays that
// already have these sizes keep their contents.
void size_coupling(Run& r, i64 npri, i64 ngas);

}  // namespace kx::coupling
