#include "driver/input.hpp"

#include "common/messages.hpp"

namespace kx::driver {

void input(Run& r) { (void)r; stop("the flow-input reader is missing from this build"); }

}  // namespace kx::driver
