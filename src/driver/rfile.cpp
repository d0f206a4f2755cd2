#include "driver/rfile.hpp"

#include "common/messages.hpp"

namespace kx::driver {

void rfile(Run& r) { (void)r; stop("the grid loader is missing from this build"); }
void wrifi(Run& r) { (void)r; stop("the restart writer is missing from this build"); }
void indata(Run& r) { (void)r; stop("the input-data printout is missing from this build"); }

}  // namespace kx::driver
