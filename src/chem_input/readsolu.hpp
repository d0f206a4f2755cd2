#pragma once
// Reader of the transport and chemistry control input solute.inp, with its
// echo to solute.out and runlog.out.
#include "common/run.hpp"

namespace kx::chem_input {

// Reads solute.inp whole: options, constraints, file names, weighting and
// diffusion, convergence, output selection and the chemical zones.
void readsolu(Run& r);

}  // namespace kx::chem_input
