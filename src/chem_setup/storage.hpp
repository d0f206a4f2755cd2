#pragma once
// Storage blocks owned by the chem_setup subsystem.
#include "common/array.hpp"

namespace kx::chem_setup {

struct Storage {
};

}  // namespace kx::chem_setup
