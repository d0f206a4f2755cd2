#pragma once
#include "common/array.hpp"

namespace kx::chem_input {

struct DbStorage {
};

}  // namespace kx::chem_input
