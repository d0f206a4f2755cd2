#pragma once
#include "common/array.hpp"

namespace kx::fluid {

struct EosStorage {
};

}  // namespace kx::fluid
