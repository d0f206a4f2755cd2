#pragma once
// The chemical mass balance of the whole grid: the running account of what
// the sinks and sources moved since the initial inventory, and its report in
// `mbalance.out`.
#include "common/run.hpp"

namespace kx::chem_output {

// `ncall` the call counter of the reactive step (1 takes the initial
// inventory and starts the account), `dt` the step length (s).
void compute_mass(Run& r, i64 ncall, double dt);
// Takes the current inventory and appends one report to `mbalance.out`.
void write_mass(Run& r);

}  // namespace kx::chem_output
