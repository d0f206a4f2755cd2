#pragma once
// Storage blocks owned by the solvers subsystem.
#include "common/array.hpp"

namespace kx::solvers {

struct Storage {
};

}  // namespace kx::solvers
