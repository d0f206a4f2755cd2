#pragma once
#include "common/run.hpp"

namespace kx::flow {

// The time loop: runs the simulation from its start to its end.
void cycit(Run& r);

}  // namespace kx::flow
