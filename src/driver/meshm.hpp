#pragma once
#include "common/run.hpp"

namespace kx::driver {

// Mesh generation: reads the records of the MESHM block from flow.inp (positioned
// after the MESHM keyword record) up to its blank record and writes MESH / MINC.
void meshm(Run& r);

}  // namespace kx::driver
