#pragma once
// The per-block chemistry of a reactive step: one parallel loop over the
// chemistry blocks, each block solved by the block solver on its thread's own
// workspace, with a failure count shared by all threads and the run stopped
// after too many failures in one pass.
#include <functional>
#include <string_view>
#include <vector>

#include "common/array.hpp"
#include "geochem/workspace.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

// The flow state of one block as the chemistry sees it.
struct BlockConditions {
    double tc = 25.0, tk = 298.15;   // temperature, deg C and K
    double p = 1.0;                  // pressure, bar
    double rho = 1.0;                // liquid density, kg/L
    double xw = 1.0;                 // mass fraction of water in the liquid
    double phi = 0.0;                // porosity
    double sl = 1.0, sg = 0.0;       // liquid and gas saturation
    double sl_prev = 1.0;            // liquid saturation at the previous step
    double phisl = 0.0;              // porosity x liquid saturation
    double gasfac = 1.0;             // bar L/mol: turns a partial pressure into gas moles
    double afactor = 0.0;            // area factor of the element (0: the whole pore surface reacts)
    double rock_density = 2.65;      // grain density, kg/dm3
    bool skip = false;               // dried out or degenerate: not solved
};

// The conditions of block n from the flow state handed to the chemistry:
// temperature, pressure, density, water fraction, porosity (the monitored one
// when the feedback only monitors), saturations, gas factor, area factor and
// grain density; `skip` marks a block that is not solved (too dry, degenerate
// volume or porosity, or converged in the partly iterative scheme).
void block_conditions(const Run& r, i64 n, BlockConditions& c);

// Per-thread workspaces, created once for the run and reused for every block,
// and the solve time per block of the last pass, from which the next pass
// chooses its number of threads.
struct ChemWorkspaces {
    std::vector<geochem::Workspace> ws;
    double block_seconds = 0.0;   // 0 before any block was timed
    void ensure(const Run& r);
};

// Threads for a pass over nblocks blocks of `block_seconds` each (0: not yet
// known), at most `most`: every thread gets at least a few milliseconds of
// work, below which waking the team and its closing barrier cost more than
// the threads gain.
int chemistry_team(i64 nblocks, double block_seconds, int most);

// Whether an unconverged solve of block n with error e is worse than one of
// block m (0: none) with error f: the larger error (a non-number the largest),
// on equal errors the lower block. The order does not depend on which thread
// solved which block.
bool worse_failure(i64 n, double e, i64 m, double f);

// The worst unconverged solve of a pass.
struct WorstFailure {
    i64 block = 0;                            // 0: none
    std::string_view type, name;              // as the solver's warning names them
    double error = 0.0;
    bool worse(i64 n, double e) const { return worse_failure(n, e, block, error); }
    void take(const WorstFailure& o) {
        if (o.block != 0 && worse(o.block, o.error)) *this = o;
    }
};

struct ChemLoopTotals {
    double solved = 0.0;   // blocks solved
    i64 iterations = 0;    // solver iterations over all blocks
    i64 failures = 0;      // blocks whose solve did not converge
    double dmax = 0.0;     // largest relative change of the primaries of the blocks solved
    WorstFailure worst;    // the worst of the failures
};

// Outcome of one block.
struct BlockOutcome {
    bool solved = false;
    i64 iter = 0;
    i64 status = 0;     // solver status; non-zero: the block kept its previous state
    double dmax = 0.0;
    std::string_view fail_type, fail_name;   // what the solver's warning named, when it failed
    double fail_err = 0.0;
};

// Solves block n under conditions c. On success stores the new state of the
// block; an unconverged solve leaves every stored value of the block as it was.
BlockOutcome solve_block(Run& r, i64 n, const BlockConditions& c, geochem::Workspace& w);

// The loop over blocks 1..nblocks. `conditions` fills the block's conditions;
// `solve` (solve_block unless a test replaces it) solves one block. More than
// 50 failed blocks in one call stop the run with the abort texts; a stop raised
// inside a block is carried out of the parallel region and raised again after it.
using BlockSolver = std::function<BlockOutcome(Run&, i64, const BlockConditions&, geochem::Workspace&)>;
ChemLoopTotals chemistry_loop(Run& r, i64 nblocks, ChemWorkspaces& ws,
                              const std::function<void(i64, BlockConditions&)>& conditions,
                              const BlockSolver& solve = solve_block);

}  // namespace kx::coupling
