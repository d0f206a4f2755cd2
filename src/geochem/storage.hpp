#pragma once
// Storage blocks owned by the geochem subsystem.
#include "common/array.hpp"

namespace kx::geochem {

struct Storage {
};

}  // namespace kx::geochem
