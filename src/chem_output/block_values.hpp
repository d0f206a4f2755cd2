#pragma once
// Per-block values shared by the snapshot and time-series files: the counts
// of the chemical system, the default output selections, mineral quantities
// by the print option, porosity and permeability as printed.
#include "common/run.hpp"

namespace kx::chem_output {

struct Counts {
    i64 npri = 0, npaq = 0, naqx = 0, nmin = 0, nmequ = 0, nkin = 0, ngas = 0, nsites = 0, nsurf = 0;
};
Counts counts(const Run& r);

// Empty selections of primary species and minerals become primaries 3 onward
// (with at least three aqueous primaries) and every mineral; kept for the run.
void default_selection(Run& r);

// The quantity of mineral g in block n by MINFLAG; below 1e-99 in magnitude 0.
double mineral_value(const Run& r, i64 n, i64 g, i64 minflag);

// Porosity, its change since the start and the permeabilities of block n,
// from the monitored values when the chemistry only monitors them. The
// ratios to the initial permeabilities are 1 where that is not above 0.
struct PorPerm {
    double phi = 0.0, dphi = 0.0, k1 = 0.0, k2 = 0.0, k3 = 0.0, kx_ratio = 1.0, kz_ratio = 1.0;
};
PorPerm por_perm(const Run& r, i64 n);

}  // namespace kx::chem_output
