#pragma once
// The end of a run that kept unconverged results: the count of block
// chemistry solves that did not converge and of steps that the sequential
// iteration accepted at its pass limit, with the worst of each, on the
// terminal and in runlog.out. A run that kept unconverged chemistry solves
// ends with its own exit status; steps accepted at the pass limit (a bound
// on the work the input chose, each block's state a converged solve) are
// reported but leave the status as it is.
#include "common/run.hpp"

namespace kx::coupling {

// Exit status of a run that reached its end with unconverged results.
inline constexpr int kExitUnconverged = 3;

// True when some block chemistry solve ended unconverged.
bool unconverged_results(const Run& r);

// Writes the summary once per run; nothing when everything converged.
// `reached_end`: the run ends normally (and takes the exit status above),
// not on a stop.
void unconverged_summary(Run& r, bool reached_end);

}  // namespace kx::coupling
