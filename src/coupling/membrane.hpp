#pragma once
// Membrane option: osmotic water flux through a semi-permeable rock.
#include <vector>

#include "common/array.hpp"

namespace kx::coupling {

// The option is on for any non-zero reaction option 25; the flow's water
// source must use this same test.
inline bool membrane_on(i64 mopr25) { return mopr25 != 0; }

// Activity term of water: exp(((P 1e-5 - 1) 0.018 / 0.083144) / T) a_w / S,
// P in Pa, T in K, S the sum of the component totals. A block with S <= 0
// has no solution to drive the flux: its term is 1 (no osmotic scaling).
double membrane_aterm(double p_pa, double t_k, double aw, double s);

// Per-block water accounting of one pass after the aqueous transport.
struct MembraneBlock {
    double ut_w = 0.0;       // water total after transport, mol/L
    double utold_w = 0.0;    // water total at the start of the step
    double aterm = 1.0;
    double phisl = 0.0;      // phi Sl
    double volume = 0.0;     // m3
    double density = 1000.0; // liquid density, kg/m3
    bool permeate = false;   // block of the permeate rock
};

struct MembranePass {
    std::vector<double> ut_w, source, flux;   // corrected water total, mass source, kg/s per block
    double total = 0.0, litres_day = 0.0;     // permeate totals of this pass
};

// Evaluates one pass. `cumul` is restored from `cumul_start` first, so only
// the last (accepted) pass of a step adds its increment; the permeate totals
// start from zero in every pass.
MembranePass membrane_pass(const std::vector<MembraneBlock>& blocks, double dt, const std::vector<double>& cumul_start,
                           std::vector<double>& cumul);

}  // namespace kx::coupling
