#pragma once
// Storage blocks owned by the run driver, the flow input and the grid loader.
#include "driver/run_control.hpp"
#include "driver/materials.hpp"
#include "driver/grid.hpp"
#include "driver/mesh_storage.hpp"

namespace kx::driver {

struct Storage : RunControl, Materials, Grid, MeshGen {};

}  // namespace kx::driver
