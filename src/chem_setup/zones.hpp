#pragma once
// The chemical zones of chemical.inp: mineral, gas (initial and injection),
// permeability-porosity, adsorption, Kd and exchange zones. Each block of
// zones is read and listed whole, then spread over the grid in one pass over
// the blocks (a block takes the zones whose number its index names, in input
// order), so the cost does not grow with the number of zones times blocks.
#include "common/array.hpp"

namespace kx {
struct Run;
}
namespace kx::geochem {
struct Workspace;
}

namespace kx::chem_setup {

class ChemInp;

// Largest zone counts the arrays hold.
inline constexpr i64 MAX_KD_ZONES = 30;
inline constexpr i64 MAX_INJ_GAS_ZONES = 20;

// What the mineral zones leave for the start-of-run mineral volume fractions:
// the reactive surface area and grain radius of every kinetic mineral in the
// last mineral zone read.
struct MineralZoneLists {
    Arr<double> area = Arr<double>(60);
    Arr<double> radius = Arr<double>(60);
};

// The six zone blocks in their order; the reader stands before the count
// record of the mineral zones. `last_water` holds the speciation state of the
// last water read (its activity parameters serve the exchange zones).
void read_mineral_zones(ChemInp& rd, MineralZoneLists& lists);
void read_gas_zones(ChemInp& rd);
void read_perm_zones(ChemInp& rd);
void read_adsorption_zones(ChemInp& rd);
void read_kd_zones(ChemInp& rd);
void read_exchange_zones(ChemInp& rd, geochem::Workspace& last_water);

// The valence ratio of every exchanged species to the reference cation.
void exchange_valence_ratios(Run& r);

}  // namespace kx::chem_setup
