#pragma once
// Builds the CO2 property table from the reference equation of state and
// viscosity correlation, on a grid whose first temperatures are saturation
// temperatures up to the critical point and whose pressure grid holds the
// matching saturation pressures, and writes it in the CO2TAB layout.
#include <string>
#include <vector>

namespace kx::fluid {

// Enthalpy written to the table: the reference equation's enthalpy (zero for
// the ideal gas at 25 C and 1 atm) plus this shift, which is the reference of
// the closed formulas used outside the grid (they put that ideal gas at about
// 809.5 kJ/kg, i.e. 302.7 kJ/kg above the IIR convention). The lookup's shift of
// -302192 J/kg then lands on the reference of the Redlich-Kwong ideal-gas
// enthalpies (about 507.3 kJ/kg above the reference equation's zero).
inline constexpr double kCo2TabEnthalpyShift = 809500.0;

struct Co2TabGrid {
    std::vector<double> t_sat;    // saturation temperatures (C), the last one critical
    std::vector<double> p_low;    // pressures below the first saturation pressure (Pa)
    std::vector<double> p_high;   // pressures above the critical pressure (Pa)
    std::vector<double> t_high;   // temperatures above the critical temperature (C)
};

// The grid of the shipped table.
Co2TabGrid co2tab_default_grid();
// The records of the file for a grid.
std::vector<std::string> co2tab_records(const Co2TabGrid& g);

}  // namespace kx::fluid
