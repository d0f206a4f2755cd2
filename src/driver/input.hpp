#pragma once
#include "common/run.hpp"

namespace kx::driver {

// Reads the whole flow input from flow.inp (already open, positioned after
// the title record) and echoes it to flow.out.
void input(Run& r);

}  // namespace kx::driver
