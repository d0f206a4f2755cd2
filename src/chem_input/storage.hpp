#pragma once
// Storage blocks owned by the chemistry input and database readers.
#include "chem_input/control_storage.hpp"
#include "chem_input/db_storage.hpp"

namespace kx::chem_input {

struct Storage : ControlStorage, DbStorage {};

}  // namespace kx::chem_input
