#pragma once
// Porosity, permeability, capillary scaling and reactive-surface-area feedback
// of mineral dissolution and precipitation. The per-block laws are plain
// functions of one block's values so that they are testable without a grid;
// the routines over the grid apply them block by block.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

inline constexpr double kPermMin = 1e-80;

// New porosity after a mineral volume change dv (volume fraction of the
// medium gained by the minerals).
double porosity_update(double phi, double dv);

// Permeabilities k[1..3] (in: current, out: new) of one block under law `law`
// with parameters a, b, current porosity phi and initial porosity phi0; k0 the
// initial and kref the reference permeabilities. Indices 1..3 are used.
void perm_law(i64 law, double phi, double phi0, double a, double b, const double* k0, const double* kref,
              double* k);

// Capillary-pressure scaling factor of one block: porosity phi and
// permeabilities k[1..3] against its material's por and per[1..3].
double leverett_factor(i64 mopr6, double phi, double por, const double* k, const double* per);

// Reactive surface area of one kinetic mineral. vfrac = V_m * amount; vmin the
// volume fraction standing for an absent mineral; a = 1 - phi; flag the area
// unit flag; as_ the area from the mineral zone; radius, radius3 and the grain
// count ngrain (updated when the mineral is absent); ca the conversion factor.
double mineral_area(double vfrac, double amount, double vmin, double a, i64 flag, double as_, double radius,
                    double radius3, double& ngrain, double ca);


// Swelling of one block: fraction c of a swelling mineral for the ionic
// strength i now, iprev at the start of the step, reference i0 and maximum cmax.
// Returns true when the block swelled (c and iprev updated).
bool swell_block(double i, double i0, double cmax, double& iprev, double& c);

// Grid routines. swell(n, j), ionstr0(n), i0 and cmax: the swelling data of
// the reactive step (unused without a swelling rock type).
void phichg(Run& r, Arr2<double>& swell, Arr<double>& ionstr0, double i0, double cmax);
void permchg(Run& r);
void levscale(Run& r);
// Areas of the kinetic minerals of block n into area(1..nkin); entries
// skipped keep the caller's values.
void rsfarea(Run& r, i64 n, Arr<double>& area, double ca, double a);

}  // namespace kx::coupling
