#pragma once
#include "common/run.hpp"

namespace kx::driver {

// Reads the whole flow input from flow.inp (already open, positioned after
// the title record) and echoes it to flow.out.
void input(Run& r);

// Stops with an input error naming the MULTI record when the dimensions read
// are not the fluid module's.
void check_dimensions(Run& r);

}  // namespace kx::driver
