#pragma once
// Per-block values of the reactive step that the output files read, in one
// place so that the writers do not depend on how the step stores them.
#include "common/run.hpp"

namespace kx::chem_output {

// Dry-out flag of block n (the block lost its liquid).
bool dried_out(const Run& r, i64 n);
// Reaction rate (slab 1) or reactive surface area (slab 2) of kinetic mineral m in block n.
double kinetic_value(const Run& r, i64 n, i64 m, i64 slab);
// Moles of gas j injected at source s during the step.
double gas_injected(const Run& r, i64 s, i64 j);

}  // namespace kx::chem_output
