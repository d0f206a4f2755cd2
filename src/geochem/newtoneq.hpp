#pragma once
// The chemistry of one grid block for one reactive time step: a damped
// Newton-Raphson iteration on the primary species with an active set of
// equilibrium minerals, fixed-pressure gases and surface potentials as
// further variables, and kinetic minerals, exchange and aqueous kinetics in
// the mass balances.
#include <string_view>

#include "common/array.hpp"

namespace kx {
struct Run;
class RecordFile;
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

// Solves block `node`. The caller fills the workspace first: the totals tt,
// the start values cp (the water entry the water amount), cs, dmin, cmg and
// psi; log K, windows and activity parameters at block conditions (assign);
// the fixed gas pressures pgas and fugacity coefficients; the surface lists
// (nsurf, surf_list, complex_pos, area); exchange capacities cec; kinetic
// areas, start amounts and solid-solution fractions; the block scalars
// (sl, sg2, CG, phi, phisl, se, solid, h2o_kgl, vol_div, f_t, p).
// iter returns the last iteration performed; status is
// written only on failure: 1 relative-change or mass-balance failure (also a
// singular system), 2 mass-action failure. tc and tk are the block
// temperature in deg C and K; dliq is shown by the trace.
void newtoneq(Run& r, i64& iter, i64 node, i64& status, double tc, double tk, double dliq, Workspace& w);

// The words of the warning of an unconverged solve for its failure type
// ("relative", "absolute" or "mass bal"): what it names and the error's label.
struct FailureWords {
    const char* what;    // "Species: " or "Mineral: "
    const char* label;   // " Relative error = ", " Mass action error = " or " Mass balance error = "
};
FailureWords failure_words(std::string_view type);

// The first n values of v on lines of five (5ES12.4), as the debug traces show them.
void write_trace_values(RecordFile& f, const Arr<double>& v, i64 n);

}  // namespace kx::geochem
