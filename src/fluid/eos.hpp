#pragma once
// The water-NaCl-CO2 property module: phase state of every element, switching
// of primary variables, and the secondary parameters of all NEQ+1 states.
#include "common/run.hpp"

namespace kx::fluid {

// Element driver; kc = 0 runs the module start-up first.
void eos(Run& r);
// Empty routine kept beside eos.
void eqos(Run& r);

// Range check of a value entering an evaluation: returns V or the nearest
// bound (then DV = bound - X); a V that is not a number sets the failure flag 3.
double getproperval(Run& r, i64 id, double v, double& dv, double x);
// Range check of an incremented value: upper bounds only; above the bound the
// increment is reversed.
double getproperdel(Run& r, i64 id, double x, double& del);

// Brine density and enthalpy, with the dissolved-CO2 correction when flag = 0.
void calbrinedensity(Run& r, double T, double P, double XS, double XL, double& DB, double& HB, double& VOMO,
                     double& DCO2, i64 flag);
// Enthalpy factor of dissolved CO2 in the aqueous state.
double haqs(double H, double X3, double XL);

// Start-up of the module and conversion of initial primary variables (kc = 0).
void eos_startup(Run& r);

}  // namespace kx::fluid
