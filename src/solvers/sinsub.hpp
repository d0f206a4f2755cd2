#pragma once
#include "common/run.hpp"

namespace kx::solvers {

// Sets and prints the linear-solver options.
void sinsub(Run& r);
// Solves the Newton system of the flow held in l1/l2/l3 and p4 and updates p2.
void lineq(Run& r);

}  // namespace kx::solvers
