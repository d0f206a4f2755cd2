#pragma once
#include "common/run.hpp"

namespace kx::solvers {

// Sets and prints the linear-solver options.
void sinsub(Run& r);
// Solves the Newton system of the flow held in l1/l2/l3 and p4 and updates p2.
void lineq(Run& r);

// Failure flag that lineq sets when the solver broke down, ran out of work
// space or returned a solution that is not finite: the time loop then cuts
// the step instead of applying the update.
inline constexpr i64 LINEQ_FAILURE = 4;

// Words of real and integer work the driver of solver `matslv` needs for a
// system of n equations and nz entries (an upper bound: NL + NU <= NZ).
void work_lengths(i64 matslv, i64 n, i64 nz, i64& lrwork, i64& liwork);

// Sizes the work arrays lub1 and l7 of the run for such a solve and returns
// the lengths to pass (never above the limits in soll).
void size_work(Run& r, i64 matslv, i64 n, i64 nz, i64& lrwork, i64& liwork);

}  // namespace kx::solvers
