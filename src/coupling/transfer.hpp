#pragma once
// Flow-to-chemistry transfer: temperatures, liquid density and saturations of
// the converged flow state into the chemistry's per-block arrays, and the
// dissolved CO2 of the chemistry brought into line with the flow's.
#include "common/run.hpp"
#include "coupling/transport_matrix.hpp"

namespace kx::coupling {

// Molar mass of water (kg/mol) used wherever the coupling turns water mass
// into moles, the gas factor included.
inline constexpr double WATER_KG_PER_MOL = 0.018015;

// The copy loop: heattran, reacth2o = 0, wdensity, solute8, solute9.
void transfer_copy(Run& r);

// The CO2 data of the chemical system for the exchange.
struct Co2System {
    i64 carrier = 0;     // primary species that carries CO2 (0: none)
    i64 gas = 0;         // gas CO2(g) (0: none)
    i64 zone_entries = 0;  // gas-zone entries that give CO2(g) a positive partial pressure
    i64 nslots = 0;      // components of the CO2(g) reaction
    const i64* species = nullptr;   // slot j -> primary species (stride `stride`)
    const double* nu = nullptr;     // slot j -> stoichiometric coefficient (stride `stride`)
    i64 stride = 1;
};

// The CO2 exchange of every block: totals of the CO2(g) reaction's
// components follow the flow's dissolved CO2 (no water goes to the flow) and
// the CO2 partial pressure pco2(n, gas) is updated. Does nothing when the
// system has no CO2 carrier or no CO2(g).
void co2_exchange(Run& r, const ComponentState& cs, Cols pco2, const Co2System& co2);

// Saturations of element n in the converged flow state: gas, liquid and
// solid salt, each a fraction of the flow's porosity. The chemistry's gas
// saturation (solute9, 1 - S_l) counts the solid salt as gas; these do not.
// Without a flow state, the chemistry's saturations and the rest as salt.
struct FlowSaturations {
    double gas = 0.0, liquid = 0.0, salt = 0.0;
};
FlowSaturations flow_saturations(Run& r, i64 n);
// Whether the flow has a solid-salt phase (the water-NaCl-CO2 module does):
// its solid saturation then holds the volume of the salt.
inline bool flow_holds_solid_salt(const Run& r) { return r.drv.nn.nk >= 2 && r.drv.nn.nph >= 3; }

// Gas factor P M / rho (bar L/mol) of block n from the gas phase of state 1.
double gas_factor(Run& r, i64 n, bool have_gases);

}  // namespace kx::coupling
