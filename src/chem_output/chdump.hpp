#pragma once
// The speciation dump: a full report of one solved chemical system (a grid
// block just solved, or an initial or injection water just speciated) in
// `chdump.out`. The report reads its inputs only; the caller's arrays are
// left as they were.
#include "common/run.hpp"

namespace kx::geochem {
struct Workspace;
}

namespace kx::chem_output {

// What one report shows. Arrays are 1-based by species, mineral, gas or
// surface; a missing array reads as zeros.
struct ChdumpInput {
    i64 iterations = 0;          // solver iterations
    i64 block = 0;               // grid block, 0 for a water
    double time = 0.0;           // s
    double tc = 25.0;            // temperature, deg C
    const Arr<double>* si = nullptr;         // log10(Q/K) of each equilibrium mineral
    const Arr<double>* omega_kin = nullptr;  // Q/K of each kinetic mineral
    const Arr<double>* rate_kin = nullptr;   // rate of each kinetic mineral (mol/s)
    const Arr<double>* pgas = nullptr;       // partial pressure of each gas (bar)
    const Arr<double>* si_gas = nullptr;     // log10(Q/K/fugacity) of each gas
    const Arr<double>* aqkin = nullptr;      // aqueous-kinetic change rate of each primary species
    const Arr<double>* gamp = nullptr;       // activity coefficient of each primary (water: its activity)
    const Arr<double>* gamc = nullptr;       // activity coefficient of each complex
    const Arr<double>* fugac = nullptr;      // fugacity coefficient of each gas
    const Arr<double>* cs = nullptr;         // concentration of each complex (mol/kg water)
    const Arr<double>* tot_aq = nullptr;     // total dissolved amount of each primary (mol)
    const Arr<double>* cmg = nullptr;        // amount of each gas (mol)
    const Arr<double>* min_eq = nullptr;     // amount of each equilibrium mineral (mol)
    const Arr<double>* tot_sys = nullptr;    // total amount of each primary in the system (mol)
    const Arr<double>* cads = nullptr;       // concentration of each surface complex
    const Arr<double>* psi = nullptr;        // potential term -F psi / RT of each surface
    const Arr<double>* cp = nullptr;         // concentration of each primary (water: kg of water)
    double p_bar = 1.0;                      // pressure (bar), printed for waters
    double factor = 1.0;                     // turns a kinetic rate times the step into an amount
    i64 print_potentials = 0;                // non-zero: the potentials of a grid block are listed
    const Arr<double>* logk_aq = nullptr;
    const Arr<double>* logk_min = nullptr;
    const Arr<double>* logk_gas = nullptr;
    const Arr<double>* logk_ads = nullptr;
    const Arr<double>* logk_kin = nullptr;
    // for a water: the running number of the water read, its header number
    // and the number of initial waters (a running number above that is an
    // injection water)
    i64 water_running = 0, water_number = 0, initial_waters = 0;
};

// A report of what a solver's workspace holds (the initial-water solver and
// the block solver share its layout): saturation states, activity and
// fugacity coefficients, concentrations, computed totals (as the dissolved
// amounts) and log K. The caller fills in the rest and keeps w alive.
ChdumpInput workspace_report(const geochem::Workspace& w);

// Writes one report. From the 1,001st call on, a report of a grid block is
// replaced by one line in the run log; waters are always reported. Callers in
// parallel loops call it inside the one critical section.
void chdump(Run& r, const ChdumpInput& in);

inline constexpr i64 CHDUMP_LIMIT = 1000;

}  // namespace kx::chem_output
