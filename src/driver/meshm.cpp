#include "driver/meshm.hpp"

#include "common/messages.hpp"

namespace kx::driver {

void meshm(Run& r) { (void)r; stop("mesh generation (MESHM) is missing from this build"); }

}  // namespace kx::driver
