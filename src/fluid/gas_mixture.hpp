#pragma once
// Gas-phase (CO2-rich phase) properties of the H2O-CO2 mixture: density,
// viscosity and specific enthalpy by three methods, the two-component
// viscosity mixing rule and the CO2 viscosity correlation.
#include <iosfwd>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

// Kernels.
double visgas_kernel(double T, double P);
void gasmixvisc(double x1, double x2, double m1, double m2, double mu1, double mu2, double& mu);

// Run forms.
void visgas(Run& r, double T, double P, double& mu);
void gasmixvisc(Run& r, double x1, double x2, double m1, double m2, double mu1, double mu2, double& mu);
void gasmixprop(Run& r, double P, double T, double X, double& rho, double& mu, double& h, i64 n);
void gasmixprop_rk(Run& r, double P, double T, double X, double& rho, double& mu, double& h, i64 n);
void gasmixprop_psat(Run& r, double P, double T, double X, double& rho, double& mu, double& h, i64 n);
// Density and enthalpy of the mixture from the equation of state at T (C),
// Pbar (bar), water mole fraction y and molar mass M (g/mol).
void denenth(double T, double Pbar, double y, double M, double& rho, double& h, std::ostream* screen = nullptr);

}  // namespace kx::fluid
