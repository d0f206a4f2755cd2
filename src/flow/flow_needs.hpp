#pragma once
#include "common/run.hpp"

namespace kx::flow {
// Minimum liquid saturation of the chemistry (first word of the constraints record).
double constraints_smin(Run& r);
}  // namespace kx::flow
