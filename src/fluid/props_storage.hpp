#pragma once
#include "common/array.hpp"

namespace kx::fluid {

struct PropsStorage {
};

}  // namespace kx::fluid
