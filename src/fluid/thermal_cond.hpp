#pragma once
// Effective thermal conductivity of rock filled with brine and CO2 for the heat
// conduction across a connection, chosen by IE(10): 0 keeps the assembly's
// values, 1 mixes rock, brine and CO2 conductivities by a pore-shape model,
// 2 scales the dry value with the CO2 density.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

// Kernels.
double rz89(double phi, double alpha, double rm, double lam_s, double lam_f);
double co2cond(double T, double rho);
bool brinecond(double T, double P, double xs, double& lam);  // false: sat out of range
// Depolarization factor of spheroidal pores of aspect ratio alpha (alpha > 0, != 1).
double pore_depolarization(double alpha);

// The words of one element's state that the conductivity reads.
struct ThcondState {
    double sg = 0;     // gas saturation
    double rho_g = 0;  // gas density
    double xs = 0;     // salt mass fraction of the aqueous phase
    double ss = 0;     // solid saturation
    double T = 0;      // temperature (C)
};

// Run form. The flow assembly passes the two elements' states (taken from
// their secondary parameters), materials, porosities and pressures; con1 and
// con2 are replaced unless IE(10) = 0 or the material keeps the assembly's values.
void thcond(Run& r, const ThcondState& s1, const ThcondState& s2, i64 mat1, i64 mat2, double phi1, double phi2,
            double p1, double p2, double& con1, double& con2);

}  // namespace kx::fluid
