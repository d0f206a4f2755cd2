#pragma once
#include "common/run.hpp"

namespace kx::driver {

// Loads mesh, sources, fixed states and initial conditions from MESH (or MINC),
// GENER, FIXPT and INCON.
void rfile(Run& r);
// Writes the flow restart file SAVE.
void wrifi(Run& r);
// Prints the input data (MOP(7) not 0).
void indata(Run& r);
// Multiplies the permeabilities of every element by its modifier (SEED option).
void modify_poroperm(Run& r);

}  // namespace kx::driver
