#pragma once
#include "common/run.hpp"

namespace kx::driver {

// The whole life of a run in the current directory; returns the exit status.
int main_program();
// The run itself on a prepared Run (tests call this with a scratch directory).
// Returns the exit status of a run that reached its end: 0, 1 when the
// loader skipped the simulation, 2 when the step control abandoned it, 3 when
// it reached its end with unconverged chemistry or sequential iteration.
int kalventrix_omp(Run& r);

}  // namespace kx::driver
