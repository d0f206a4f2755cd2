#pragma once
// The masses of CO2 (or H2) and of water that the mineral reactions of one
// block move into the solution during a reactive step, for the flow's
// source terms.
#include "common/array.hpp"
#include "common/run.hpp"

namespace kx::coupling {

// The mineral reaction tables: slots(g, 1) component slots of mineral g, its
// species in slots(g, 1 + j) and coefficients nu(g, j).
struct MineralTables {
    const Arr2<i64>* slots = nullptr;
    const Arr2<double>* nu = nullptr;
};

// dt the step (s); q kg of water per litre of liquid x phi x S_l; dmin the
// change of each equilibrium mineral (mol/kg water, + precipitation); rate the
// rate of each kinetic mineral (mol/kg water/s, + dissolution); igas and iw
// the species carrying the gas and water. g (gas mass, molar mass mgas) and
// w (water mass) in kg per m3 of element.
void gash2o_reactionsource(double dt, double q, i64 nmequ, i64 nmkin, const MineralTables& t, i64 igas, i64 iw,
                           const Arr<double>& dmin, const Arr<double>& rate, double mgas, double& g, double& w);

// The water term alone.
void h2o_reactionsource(double dt, double q, i64 nmequ, i64 nmkin, const MineralTables& t, i64 iw,
                        const Arr<double>& dmin, const Arr<double>& rate, double& w);

// The CO2 the minerals of every block hold beyond what they held at the
// start of the run, kg per m3 of medium, into `solidco2`: for each mineral
// the carbon of its reaction (the coefficient of the CO2-carrying primary
// species) times its change since the start, at the flow's CO2 molar mass.
// A property of the minerals alone, whatever the reaction-source option.
void solid_co2(Run& r);

// The mass fraction of dissolved solids of every element, from the
// chemistry's concentrations (g per kg of water over 1000 g plus them), into
// `dissolved_solid`; with tds_react1 = 1 it replaces the salt variable of
// every element that holds liquid and no solid salt. Returns whether a salt
// variable changed (the caller then evaluates the fluid properties again, so
// that the step starts from the replaced state).
bool tds_from_react(Run& r);

}  // namespace kx::coupling
