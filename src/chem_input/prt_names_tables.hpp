#pragma once
// The chemical system's name table and counts as the resolution of the print
// names reads them (the chemical set-up and the database readers fill them).
#include <string>

#include "common/array.hpp"

namespace kx::chem_input {

struct PrtNameTables {
    Arr<std::string> names = Arr<std::string>(670);  // 1.. primary, 271.. aqueous, 541.. minerals, 611.. exchanged, 626.. surface
    Arr<i64> solute11 = Arr<i64>(3);                 // 1 npri
    Arr<i64> ichemcons = Arr<i64>(16);               // 1 complexes, 3 minerals, 11 surface complexes, 12 exchanged species
};

}  // namespace kx::chem_input
