#pragma once
// The chemical set-up: reads chemical.inp, has the thermodynamic database
// read, assembles and checks the chemical system and lists it.
#include <array>

#include "chem_setup/chem_inp.hpp"
#include "common/run.hpp"

namespace kx::chem_setup {

// log K at 25 C of every complex, mineral, gas and surface complex, as the
// thermodynamic summary evaluates them.
struct LogK25 {
    Arr<double> aq = Arr<double>(MAX_AQX);
    Arr<double> min = Arr<double>(MAX_MIN);
    Arr<double> gas = Arr<double>(MAX_GAS);
    Arr<double> ads = Arr<double>(MAX_ADS);
};

// Builds the chemical system of the run from chemical.inp and the database:
// everything above the waters block. chemical.out and runlog.out stay open;
// the returned reader stands after the exchange block.
void init(Run& r, LogK25& k25);

// The lower part of chemical.inp (the reader stands before the waters'
// count record, the per-block state is sized): the waters, then the six zone
// blocks; the results for the time loop go to `init_results`.
void read_waters_and_zones(ChemInp& rd);

// The blocks, in the order init reads them.
void read_primary_species(ChemInp& rd);
void read_aqueous_kinetics(ChemInp& rd);
void read_aqkin(Run& r, ChemInp& rd, i64 p);   // the records of aqueous kinetic reaction p
void read_complexes(ChemInp& rd);
void read_minerals(ChemInp& rd);
void read_gases(ChemInp& rd);
void read_surface_complexes(ChemInp& rd);
void read_kd_decay(ChemInp& rd);
void read_exchange(ChemInp& rd);

// After the database: the aqueous list, special species, data files, name
// resolution, surface links and the Pitzer set-up.
void assemble_system(Run& r);
// Two equilibrium minerals whose reactions differ only in water (or not at
// all) cannot both be saturated but at one water activity: the block solver
// would hold both in its active set with dependent mass-action rows. Such
// pairs are kept in `rd.water_pairs`.
void check_equilibrium_pairs(ChemInp& rd);
// A mineral zone that holds one of such a pair is refused, naming both and the remedy.
void check_zone_pairs(ChemInp& rd, i64 zone, const std::vector<double>& vf);
// Resolves the species names of the aqueous kinetic reactions.
void aqkin_stoichometry(Run& r);
// The thermodynamic summary in chemical.out.
void echotherm_hfk(Run& r, LogK25& k25);

}  // namespace kx::chem_setup
