#pragma once
// The chemical output of an accepted reactive step: the mass balances of the
// chemical components and the files written on the output schedule.
#include "common/run.hpp"

namespace kx::coupling {
struct CoupleArgs;
}

namespace kx::chem_output {

// Updates the component mass balances of the step (`ncall` the call counter
// of the reactive step, `deltex` the step size) and writes `mbalance.out` at
// a print time when MOPR(8) > 3.
void mass_balance_step(Run& r, i64 ncall, double deltex);

// The snapshot and time-series records of the initial state, written by the
// first reactive step of a run that does not continue from a chemical restart.
void initial_output(Run& r);

// The snapshot files at a print time; the time-series records on the output
// frequency, the first 20 steps, the print times and the last step; the
// iteration records on the frequency, the first 20 steps and the last step.
void output_schedule(Run& r, coupling::CoupleArgs& a, double avg_iter);

// The snapshot and time-series records of the chemistry's last converged
// state unless they were written for it: at the end of a run, whatever ended
// it, and at a stop that leaves a sound state (one that writes the restart
// files).
void final_output(Run& r);

}  // namespace kx::chem_output
