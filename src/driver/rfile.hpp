#pragma once
#include "common/run.hpp"

namespace kx::driver {

// Loads mesh, sources, fixed states and initial conditions from MESH (or MINC),
// GENER, FIXPT and INCON. Raises the skip flag on a fatal loader condition.
void rfile(Run& r);
// Writes the flow restart file SAVE in the INCON layout.
void wrifi(Run& r);
// Prints the input data (MOP(7) not 0).
void indata(Run& r);
// The mesh counts the driver prints after a successful load (and the
// permeability-modification notice when a modifier option is in effect).
void print_mesh_counts(Run& r);

// Block-by-block permeability modifiers of the SEED domain.
void pmin(Run& r);
// Next number of the linear congruential sequence; s is the state.
void d2rand(Run& r, double& s);
double d2rand_next(double s);
// Folds the permeability modifiers into permeabilities or porosity (MOPR(15)).
void modify_poroperm(Run& r);
// Holds the fixed-state elements at their tabulated states for a step ending
// at time t (called by the time loop at each step).
void fixed_states(Run& r, double t);

}  // namespace kx::driver
