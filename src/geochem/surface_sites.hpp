#pragma once
// Sorbing surfaces of a grid block: sorption areas per kilogram of water, site
// totals of the primary surface species, the active surfaces and the start
// of their potentials; and the equilibration of every block's surfaces with
// its initial water at the start of a reactive run.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct Workspace;

// Sorption area A(k) (m2 per kg water) of every surface k of block n from the
// zone's area value: scaled by r1 r2 (area mode 0), unchanged (mode < 0), or
// by r1 and the volume fraction of the surface's mineral (mode g > 0).
void ads_area(Run& r, i64 n, Arr<double>& A, double r1, double r2);

// From the areas w.area: site totals of the primary surface species (the
// block's totals per kg water and per litre of liquid with f kg water per
// litre), the active surfaces (w.nsurf, w.surf_list, w.complex_pos), their
// start potentials w.psi (by surface) and the start concentrations of the
// primary surface species in w.cp.
void surface_conc(Run& r, i64 n, Workspace& w, double f);

// kg of water per litre of liquid in block n, from the flow's liquid density
// (1000 kg/m3 where it is 0 or above 2000) and the salt and CO2 mass
// fractions of the liquid; rho returns the density used.
double water_per_litre(const Run& r, i64 n, double& rho);

// Equilibrates the surfaces of every chemistry block with its water and
// stores the result in the block's chemical state. A block whose solve does
// not converge stops the run.
void surfequil(Run& r);

}  // namespace kx::geochem
