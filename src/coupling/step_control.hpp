#pragma once
// Closing a time step of a reactive run and choosing the next step size.
#include "common/run.hpp"

namespace kx::coupling {

// Close of a step whose flow was solved (in place of the flow's own closure).
void conver2(Run& r);
// After an accepted reactive step: limits the proposal by the chemistry's
// largest per-block iteration count itmax.
void conver3(Run& r, i64 itmax);
// Close of a step on a fixed flow field: SUMTIM + DELTEX and the proposal.
void conver1(Run& r, i64 itmax);
// Fits the next step on a fixed flow field to the print times.
void tstept1(Run& r);
// Limits the proposal by the Courant number on every connection.
void max_delt(Run& r);
// Jump in time t (s) to a chemical quasi-steady state: the shortest time in
// which a mineral of blocks 1..nblk (minerals 1..nfirst + nsecond) dissolves
// at its steady-state rate, at most the time left to TIMAX; every mineral
// then changes by its rate over the jump. Nothing in a run calls it.
void steadyc(Run& r, i64 nblk, i64 nfirst, i64 nsecond, double& t);

}  // namespace kx::coupling
