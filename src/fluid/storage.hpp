#pragma once
// Storage blocks owned by the fluid-property subsystem.
#include "fluid/props_storage.hpp"
#include "fluid/eos_storage.hpp"
#include "fluid/realgas_storage.hpp"

namespace kx::fluid {

struct Storage : PropsStorage, EosStorage, RealgasStorage {};

}  // namespace kx::fluid
