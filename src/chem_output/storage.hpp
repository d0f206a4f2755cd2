#pragma once
// Storage blocks owned by the chem_output subsystem.
#include "common/array.hpp"

namespace kx::chem_output {

struct Storage {
};

}  // namespace kx::chem_output
