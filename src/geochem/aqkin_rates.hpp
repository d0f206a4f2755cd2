#pragma once
// Rate laws of aqueous kinetic reactions: the affinity factor of the
// reaction's log10(Q/K), the temperature forms of the rate constants and the
// saturation terms of the mechanisms.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct Workspace;

// Affinity factor of form `code` for L = log10(Q/K) and exponent theta.
double aqkin_affinity(i64 code, double l, double theta);

// Cardinal-temperature rate constant with inflection: k_opt at t_opt, 0 at
// and outside [t_min, t_max].
double cardinal_k(double kopt, double tmax, double tmin, double topt, double t);

// Rates of every aqueous kinetic reaction at the workspace's state and the
// sources they put into the primaries (aq_src, mol per kg water per second,
// scaled by the water amount); fills the all-species array `call`.
void cr_cp_rx(Run& r, Workspace& w);

// d aq_src(i) / d c(j) by one-sided differences (step 1e-7 c_j), re-speciating
// the complexes for every primary; aq_src is given back unchanged and the
// speciation is evaluated again at the unperturbed state.
void dcr_dcp_rx(Run& r, Workspace& w);

}  // namespace kx::geochem
