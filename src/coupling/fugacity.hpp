#pragma once
// Fugacity coefficients of the gases of the chemical system: a two-term
// virial law for CO2, CH4, H2 and H2S, and in grid blocks the CO2 coefficient
// of the flow's fluid module.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

// ln phi = (a/T + b + c/T^2) P + (d/T + e + f/T^2) P^2 / 2, T in K, P in bar.
double gasfugfunction(double p, double tk, double c, double a, double b, double f, double d, double e);

// Coefficient of gas g at p (bar) and tk (K); 1 for gases without a set.
double gas_fuga_coe(Run& r, double p, double tk, i64 g);

// Coefficients of every gas into phi(1..ngas): block n > 0 takes the flow's
// CO2 coefficient and treats the other gases as ideal; n = 0 (a water being
// speciated) uses the virial law; n < 0 gives 1 throughout.
void fugacomp(Run& r, i64 n, double tk, double p, Arr<double>& phi);

}  // namespace kx::coupling
