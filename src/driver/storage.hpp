#pragma once
// Storage blocks owned by the run driver, the flow input and the grid loader.
#include "driver/run_control.hpp"
#include "driver/materials.hpp"
#include "driver/grid.hpp"

namespace kx::driver {

struct Storage : RunControl, Materials, Grid {};

}  // namespace kx::driver
