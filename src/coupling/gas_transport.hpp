#pragma once
// Implicit transport of one gas species in the gas phase: the partial
// pressure P (bar) of each block is solved for; moles per litre of medium are
// phi Sg P / G with G the block's gas factor (bar L/mol).
#include <vector>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

struct GasBlock {
    double phisg = 0.0, phisg_old = 0.0;   // phi Sg now and at the start of the step
    double sg = 0.0;                       // gas saturation
    double g = 1.0, g_old = 1.0;           // gas factor now and at the start of the step
    double tort = 1.0, diff = 0.0;         // gas tortuosity and diffusion coefficient
    double p_old = 0.0;                    // partial pressure at the start of the step
    double volume = 0.0;                   // block volume, m3
    double sl = 0.0;                       // liquid saturation (production share)
    double rho_g = 0.0, rho_l = 0.0;       // gas and liquid densities, kg/L
};
struct GasLink {
    i64 a = 0, b = 0;
    double da = 0.0, db = 0.0, area = 0.0;
    double flux = 0.0;           // gas Darcy flux times area, positive from b into a
    double wa = 0.0, wb = 1.0;   // upstream weights of a and b
};

// A source of the block `n`: rate (kg/s, > 0 injection), type index (1
// water, 3 CO2), enthalpy (J/kg) and `inject`, the value of the gas in the
// block's injection gas zone (0 without a zone).
struct GasSource {
    i64 n = 0, type = 0;
    double rate = 0.0, enthalpy = 0.0, inject = 0.0;
    bool zone = false;   // the block has an injection gas zone
    double co2_kg_per_mol = 0.0;   // the flow's molar mass of CO2 (set from the run)
};

// Triplets: the diagonal of block n first (entries 1..nel), then two
// off-diagonal entries per connection.
struct GasSystem {
    std::vector<double> co, rhs;
    std::vector<i64> irn, icn;
};

// Assembles the system of one gas for a step of length dt. Blocks at or
// below the gas-saturation threshold sgmin, and blocks without volume, get
// an identity row and no off-diagonals (the same comparison for both).
// Injection (hot water sources above 1.8e6 J/kg and CO2 sources, from the
// block's injection gas zone) adds to the right-hand side, production of
// type-1 sources takes the gas share of the produced fluid; `injected`, when
// given, receives the moles injected per source.
GasSystem matrixg_implicit(const std::vector<GasBlock>& blocks, const std::vector<GasLink>& links, double dt,
                           double sgmin, const std::vector<GasSource>& sources = {},
                           std::vector<double>* injected = nullptr);

// First-order decay, implicit: adds phi Sg dt lambda / G to each diagonal, so
// the moles of an isolated block fall by the factor 1 / (1 + lambda dt).
void matrixg_decay(GasSystem& s, const std::vector<GasBlock>& blocks, const std::vector<double>& lambda, double dt);

// Temperature law of decay constants fitted per day: exp(a - b/T)/86400 (1/s).
double variable_decayconstant(double a, double b, double t_kelvin);

// The gas-species transport of one pass of the reactive step: every gas
// except CO2(g) (carried by the flow) and the fixed-pressure gases, from the
// start-of-step partial pressures (trangas1) to the new ones (trangas3).
void gas_transport_pass(Run& r);

}  // namespace kx::coupling
