#pragma once
// Storage blocks owned by the coupling subsystem.
#include "common/array.hpp"

namespace kx::coupling {

struct Storage {
};

}  // namespace kx::coupling
