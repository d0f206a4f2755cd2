// Printed flow output at print times and the time-series files.
#include "flow/cycit_parts.hpp"

namespace kx::flow {

void out(Run& r) { (void)r; }
void fgtab(Run& r) { (void)r; }

}  // namespace kx::flow
