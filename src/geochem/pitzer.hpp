#pragma once
// Pitzer ion-interaction model in the Harvie-Moller-Weare form: the species
// lists and pair numbers of the chemical system, the interaction parameters
// at the block temperature, and the activity coefficients and water activity
// of one solution.
//
// The lists and the parameter coefficients (ptzindex1, ptzpara_ft, ptzidex2,
// aphi0 in the chemistry-input storage) are read-only once the chemical
// system is set up. The parameters at temperature and the terms of the last
// evaluation live in a PitzerState, one per thread: pitz_tran and pitz for
// different blocks on different threads never share one.
#include "common/run.hpp"
#include "geochem/pitzer_state.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

// Sorts the aqueous species (primaries, then complexes) into cations, anions
// and neutral species by their charges in chemcons and numbers every pair.
// Stops the run when the pairs exceed MAX_PITZ_PAIRS.
void pitz_index(Run& r);

// Evaluates every interaction parameter and A-phi at tc (deg C) into s.
void pitz_tran(const Run& r, PitzerState& s, double tc);

// Activity coefficients of all aqueous species and the water activity.
// conc(1..naq): molalities of the primaries then the complexes (the H2O entry
// 1.0). Writes gamp/glogp (primaries; entry npri + 1 the water activity
// coefficient on the mole-fraction scale) and gamc/glogc (complexes).
void pitz(Run& r, PitzerState& s, double summ, double ionic, double sqrt_i, const Arr<double>& conc,
          Arr<double>& gamp, Arr<double>& gamc, Arr<double>& glogp, Arr<double>& glogc);
// The same on a block workspace: summ, ionstr, sqrti and call in, the
// coefficient arrays out, with the workspace's own Pitzer state.
void pitz(Run& r, Workspace& w);

// Unsymmetrical mixing terms E-theta and E-theta' of two ions of the same
// sign with charges zi, zj, with the A-phi of s.
void pitz_mix(const PitzerState& s, double zi, double zj, double ionic, double sqrt_i, double& etheta,
              double& ethetap);

// Harvie's Chebyshev approximation of the J integral and its derivative dJ/dx.
void pitz_j(double x, double& j, double& jp);

// g(x) = 2 (1 - (1 + x) e^-x) / x^2 and g'(x) = ((2 + 2x + x^2) e^-x - 2) / x^2,
// by their series for small x (g(0) = 1, g'(0) = 0).
double pitz_g(double x);
double pitz_gp(double x);

// Saturated vapour pressure ps lowered by the water activity of grid block n
// (MOPR(24) set, 0 < a_w <= 1; a_w not below word 4 of constraints).
double ps_lower(const Run& r, double ps, i64 n);

}  // namespace kx::geochem
