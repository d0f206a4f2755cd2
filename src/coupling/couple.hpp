#pragma once
// The reactive step after a converged flow step: flow-to-chemistry transfer,
// diffusion coefficients, the advection matrix, the sequential iteration of
// transport and per-block chemistry by the coupling mode, and the close of an
// accepted step.
#include <functional>
#include <string>

#include "common/run.hpp"
#include "coupling/transport_matrix.hpp"

namespace kx::coupling {

void couple(Run& r, CoupleArgs& a);

// The chemical state as the transport sees it.
ComponentState component_state(Run& r);

// The flow-to-chemistry transfer: the copy loop on every call, the CO2
// exchange from the second call on.
void get_dravo_ht_variables(Run& r);

// The diffusion coefficients of every block and species.
void diffusion_coefficients(Run& r);

}  // namespace kx::coupling
