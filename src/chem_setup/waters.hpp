#pragma once
// Pieces of the set-up of initial and injection waters: the pressure at which
// a water is speciated and the conversion of constraints given in mg/kg or pH.
#include <string_view>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::chem_setup {

// Pressure (bar) of a water given at tc (deg C) and p (bar): p <= 0 becomes
// 1 bar; above 100 C a pressure below the saturation pressure (up to 221 bar)
// is raised to it. psat returns the reference pressure of log K: the
// saturation pressure above 100 C, 1 bar below.
double water_pressure(Run& r, double tc, double p, double& psat);

// Type 0 (mg per kg of water, or pH for "h+"): pH values become activities of
// type 3; other species totals of type 1 through the molecular weight mw
// (g/mol). Returns false, changing nothing, for a zero molecular weight.
bool convert_type0(std::string_view name, double mw, i64& icon, double& guess, double& ctot);

}  // namespace kx::chem_setup
