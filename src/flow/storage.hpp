#pragma once
// Storage blocks owned by the flow subsystem.
#include "common/array.hpp"

namespace kx::flow {

struct Storage {
};

}  // namespace kx::flow
