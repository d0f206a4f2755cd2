#pragma once
// The CO2 property table CO2TAB: reader, grid lookup with the saturation-line
// split, saturation-pressure and saturation-line lookups, and the maximum
// temperature of the run. T in deg C, P in Pa.
#include "common/array.hpp"
#include "fluid/props_storage.hpp"

namespace kx {
struct Run;
class RecordFile;
}

namespace kx::fluid {

// Reads the open file into r.fl.co2. Stops on a short file (screen message) and
// on counts outside the table's capacity or conventions (input error).
void readco2tab(Run& r, RecordFile& f);
// The start-up steps around the reader: existence test, messages, reading,
// critical point, the box on the listing and the maximum temperature.
void load_co2tab(Run& r);

// Kernels. ncg returns true (incre word 2 = 2) when (T, P) lies inside the grid.
bool ncg(const Co2Table& t, i64 ie16, double T, double P, double& D, double& V, double& H);
void psco2(const Co2Table& t, double T, double& ps);
void co2sat(const Co2Table& t, double T, double& d1, double& v1, double& h1, double& d2, double& v2,
            double& h2);
// The closed formulas used outside the grid (density and enthalpy).
void co2_closed(double T, double P, double& D, double& H);

// Run forms (version records, incre word 2, the CO2 viscosity record outside the grid).
void ncg(Run& r, double T, double P, double& D, double& V, double& H, i64 n);
void psco2(Run& r, double T, double& ps);
void co2sat(Run& r, double T, double& d1, double& v1, double& h1, double& d2, double& v2, double& h2);
void setmaxt(Run& r, double ttop, i64 ieopt);

}  // namespace kx::fluid
