#pragma once
#include "common/array.hpp"

namespace kx::chem_input {

struct ControlStorage {
};

}  // namespace kx::chem_input
