#pragma once
// Rate laws of aqueous kinetic reactions: the affinity factor of the
// reaction's log10(Q/K), the temperature forms of the rate constants and the
// saturation terms of the mechanisms.
#include "common/array.hpp"

namespace kx::geochem {

// Affinity factor of form `code` for L = log10(Q/K) and exponent theta.
double aqkin_affinity(i64 code, double l, double theta);

// Cardinal-temperature rate constant with inflection: k_opt at t_opt, 0 at
// and outside [t_min, t_max].
double cardinal_k(double kopt, double tmax, double tmin, double topt, double t);

}  // namespace kx::geochem
