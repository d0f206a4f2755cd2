#pragma once
// The time loop's part in runs with a reactive step: the chemistry set-up,
// the reactive step after each converged flow step (with the repeat of a
// rejected flow step) and the transport-only steps on a frozen flow field.
#include "common/run.hpp"

namespace kx::flow {

// True when the run has a reactive step (MOPR(1) other than 1 and 2).
bool reactive(const Run& r);
// The chemistry set-up of the time loop (unless MOPR(1) = 2).
void reactive_setup(Run& r);
// The per-step gas factor of every block, before the flow iterations.
void reactive_prestep(Run& r);
// The close of a converged flow step in a reactive run: keeps the flow state
// before the update, then updates it.
void reactive_close(Run& r);

// At a step start: the salt variable from the chemistry's dissolved solids
// (tds_react1 = 1), and the fluid properties of the replaced state.
void reactive_salt(Run& r);
// Restores the flow state kept by reactive_close and the secondary parameters
// of that state, for a repeat of the flow step.
void restore_before_update(Run& r);
// After the Newton iteration of a step converged. Returns true when the run
// has ended in transport-only steps.
template <class Repeat>
bool reactive_coupling(Run& r, Repeat&& repeat_flow_step);
// The lines of the end of a reactive run.
void reactive_end(Run& r);
// At a stop of exit status 2 (one that writes the restart files of the last
// converged state): the chemistry's snapshot and time-series records of that
// state, when not yet written.
void stop_output(Run& r);

// The chemical restart file `savechem`, written beside every SAVE of a run with
// transport or chemistry (MOPR(1) other than 1 and 2).
void chemical_restart(Run& r);
// The iteration-record file of the run.
RecordFile& iteration_file(Run& r);

// Implementation pieces of reactive_coupling.
void call_couple(Run& r);
bool after_accept(Run& r);   // true: the flow is frozen from now on
void transport_only_steps(Run& r);
void freeze_flow(Run& r);

template <class Repeat>
bool reactive_coupling(Run& r, Repeat&& repeat_flow_step) {
    const i64 mopr1 = r.drv.mop_react.mopr[1];
    if (mopr1 == 4 || mopr1 == 5) {
        freeze_flow(r);
        transport_only_steps(r);
        return true;
    }
    call_couple(r);
    while (r.cpl.args.status == 0) {
        restore_before_update(r);
        repeat_flow_step();
        call_couple(r);
    }
    if (after_accept(r)) {
        transport_only_steps(r);
        return true;
    }
    return false;
}

}  // namespace kx::flow
