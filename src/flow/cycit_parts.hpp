#pragma once
// Routines of the time loop.
#include "common/run.hpp"

namespace kx::flow {

void conver(Run& r);
void tstept(Run& r);
void thyme(Run& r, i64 code, double& elapsed, double& elapsed2);
void evaluate_dold(Run& r);
void prestep_loop(Run& r);
void balla(Run& r);
void write_heatloss_table(Run& r);
void rkthcond(Run& r);
void rkheatcap(Run& r);
// Printed output at print times and the time-series files.
void out(Run& r);
void fgtab(Run& r);
// One line per observation element to GASOBS.DAT after a converged step.
void observation_lines(Run& r);

}  // namespace kx::flow
