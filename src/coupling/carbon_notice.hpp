#pragma once
// Notices at the start of a reactive run whose chemistry and flow exchange
// carbon: where the chemistry holds or moves carbon that the flow does not.
#include "common/run.hpp"

namespace kx::coupling {

// Whether the chemistry's carbon is coupled to the flow's CO2: a run with
// flow and chemistry, CO2 a flow component, and a CO2 source option 1 or 2
// or a CO2(g) gas whose partial pressure follows the flow.
bool carbon_coupled(const Run& r);

// Writes to the listing, runlog.out and the terminal (a) for each initial
// water of a fresh run that holds more dissolved carbon than the flow's brine
// holds as dissolved CO2 in the elements of its zone, and (b) when the
// chemistry diffuses its solutes and the flow's dissolved CO2 does not
// diffuse alike.
void carbon_coupling_notices(Run& r);

}  // namespace kx::coupling
