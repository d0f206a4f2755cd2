#pragma once
// The close of an accepted reactive step: iteration statistics, porosity and
// permeability feedback (or its monitoring), capillary scaling, mass balance,
// previous-step values, injection waters that follow a block, the saturation
// rescaled to a changed porosity, the steady-state test of runs on a fixed
// flow field, and the output schedule.
#include "common/run.hpp"

namespace kx::coupling {

void end_of_step(Run& r, CoupleArgs& a);

}  // namespace kx::coupling
