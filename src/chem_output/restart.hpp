#pragma once
// The chemical restart file: the per-block chemical state written to
// `savechem` and read back from `inchem` by a run that continues.
#include "common/run.hpp"

namespace kx::chem_output {

// Writes the state to `f` (open, written from its first record).
void write_restart(Run& r, RecordFile& f);
// Replaces `savechem` with the current state.
void write_restart(Run& r);

// Reads the state from `f` (open, positioned at its start).
void read_restart(Run& r, RecordFile& f);
// Reads `inchem`; a missing file stops the run naming it.
void read_restart(Run& r);

}  // namespace kx::chem_output
