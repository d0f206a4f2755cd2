#pragma once
// Membrane option: osmotic water flux through a semi-permeable rock.
#include <vector>

#include "common/array.hpp"

namespace kx {
struct Run;
}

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
    double density = 1.0;    // liquid density, kg/L
    bool permeate = false;   // block of the permeate rock
    bool solved = true;      // false: the block took no part in transport and keeps its water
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

// Grid routines of the option.
// First call: water activity term a_w2 = 1, cumulative water 0, the files
// osmo-flux.dat and permeate.out created with their headers.
void membrane_setup(Run& r);
// Every call, before transport: the water total from the flow, the activity
// term, the membrane-rock and water diffusion coefficients and the reference
// water concentration; at a new step (not at the repeat of a rejected one)
// the start-of-step copy of the cumulative water.
void membrane_terms(Run& r, bool new_step);
// The diffusion terms of component k with the osmotic variant: water is
// solved for aterm * C without advection and gains the osmotic flux across
// membrane connections (ISOT = 10) in its right-hand side.
void osmodiffusion_lhs(Run& r, i64 k);
// After the aqueous transport of a pass: the water total, its mass source
// for the flow, the flux per block and the permeate totals of the pass.
void membrane_water(Run& r);
// Once after the accepted pass of a step: the records of osmo-flux.dat (at a
// print time) and of permeate.out (at a print time or every output-frequency step).
void membrane_write(Run& r);

}  // namespace kx::coupling
