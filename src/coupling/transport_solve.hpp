#pragma once
// Solves of the transport systems held in tl1/tl2/tl3 (tnz triplets) with the
// right-hand side tp4, which returns the solution.
#include "common/run.hpp"

namespace kx::coupling {

// Interface to the iterative solvers and the band solver, by the transport
// solver code (ammisc word 2). Returns false when the solver failed (broke
// down, ran short of work space or gave a non-finite solution): tp4 then keeps
// the right-hand side and must not be used as a solution.
bool lineqc(Run& r, i64 n);

// Solves a system without connections: diagonal, or 2 x 2 for two blocks.
// Stops the run on a zero divisor.
void direct_solution(Run& r);

}  // namespace kx::coupling
