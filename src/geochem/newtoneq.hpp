#pragma once
// The chemistry of one grid block for one reactive time step: a damped
// Newton-Raphson iteration on the primary species with an active set of
// equilibrium minerals, fixed-pressure gases and surface potentials as
// further variables, and kinetic minerals, exchange and aqueous kinetics in
// the mass balances.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct Workspace;

// Evaluates every chemical quantity of block `node` at the workspace's
// current values (activity coefficients, complexes and totals, aqueous
// kinetics, saturation states, exchange, surface complexation).
void chemeq(Run& r, i64 iter, i64 node, Workspace& w);

// Jacobian w.jac and right-hand side w.rhs of the block system from the last
// evaluation: rows and columns the primaries, the nact active equilibrium
// minerals of w.active, the fixed-pressure gases and the surface potentials.
// nmtc comes in as npri + nact and leaves as the system's size.
void jacobeq(Run& r, Workspace& w, i64 nact, i64& nmtc);

// Solves block `node`. iter returns the last iteration performed; status is
// written only on failure: 1 relative-change or mass-balance failure (also a
// singular system), 2 mass-action failure. tc and tk are the block
// temperature in deg C and K; dliq is shown by the trace.
void newtoneq(Run& r, i64& iter, i64 node, i64& status, double tc, double tk, double dliq, Workspace& w);

}  // namespace kx::geochem
