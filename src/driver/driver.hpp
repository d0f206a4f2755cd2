#pragma once
#include "common/run.hpp"

namespace kx::driver {

// The whole life of a run in the current directory; returns the exit status.
int main_program();
// The run itself on a prepared Run (tests call this with a scratch directory).
void kalventrix_omp(Run& r);

}  // namespace kx::driver
