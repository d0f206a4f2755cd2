#pragma once
// The initial and injection waters: the pressure at which a water is
// speciated, the conversion of constraints given in mg/kg or pH, the
// speciation of one water, where its result is stored, and the waters block.
#include <string>
#include <string_view>

#include "chem_setup/nrinit.hpp"
#include "common/array.hpp"

namespace kx {
struct Run;
}
namespace kx::geochem {
struct Workspace;
}

namespace kx::chem_setup {

class ChemInp;

// Pressure (bar) of a water given at tc (deg C) and p (bar): p <= 0 becomes
// 1 bar; above 100 C a pressure below the saturation pressure (up to 221 bar)
// is raised to it. psat returns the reference pressure of log K: the
// saturation pressure above 100 C, 1 bar below.
double water_pressure(Run& r, double tc, double p, double& psat);

// Type 0 (mg per kg of water, or pH for "h+"): pH values become activities of
// type 3; other species totals of type 1 through the molecular weight mw
// (g/mol). Returns false, changing nothing, for a zero molecular weight.
bool convert_type0(std::string_view name, double mw, i64& icon, double& guess, double& ctot);

// One water of the waters block: its header and its constraints by primary species.
struct WaterInput {
    i64 number = 1;             // number on the header
    double t = 25.0;            // deg C
    double p = 1.0;             // bar, after water_pressure
    double psat = 1.0;          // reference pressure of log K, bar
    std::string rock;           // rock name of an initial water, empty none
    WaterConstraints c;         // types after the type-0 conversion, totals, fixing minerals and gases
    Arr<double> guess;          // initial guesses
};

// Speciates one water (totals per kg of water relative to the total given
// for water, start values, reaction constants at its T and P, the speciation
// solve); afterwards the totals of species that are not fixed by a total are
// the computed ones. Returns the solver's converged flag.
bool speciate_water(Run& r, WaterInput& in, geochem::Workspace& w, i64& iter);

// Stores the speciated initial water wnum (running number) in every grid
// block that belongs to it: blocks whose initial-water index equals its
// header number, and, for a water with a rock name, blocks of that rock and
// blocks whose index equals wnum when any block has that rock. The rule is
// fixed before the blocks are visited, so the result does not depend on
// block order; blocks matched by rock take wnum as their index.
void store_initial_water(Run& r, i64 wnum, const WaterInput& in, const geochem::Workspace& w);

// Stores the totals of injection water j (1-based in input order).
void store_injection_water(Run& r, i64 j, const geochem::Workspace& w);

// What the waters block leaves for the run.
struct WaterTallies {
    i64 max_iter = 0;          // largest iteration count of any water
    i64 max_iter2 = 0;         // its copy
    double mean_iter = 0.0;    // mean iterations per water, 0 without waters
    Arr<i64> icon = Arr<i64>(45);   // constraint types of the last water read (after the type-0 conversion)
    Arr<i64> nwater = Arr<i64>(4);  // running number, header number, niw, nbw
};

// Reads the waters block of chemical.inp (the reader stands before its
// count record), speciates every water, lists it in chemical.out and
// stores the initial waters in their grid blocks and the injection waters.
// `w` returns the speciation state of the last water read.
WaterTallies read_waters(ChemInp& rd, geochem::Workspace& w);
WaterTallies read_waters(ChemInp& rd);

}  // namespace kx::chem_setup
