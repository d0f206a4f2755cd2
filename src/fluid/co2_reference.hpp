#pragma once
// Reference equation of state of CO2 (Span and Wagner 1996) and its viscosity
// correlation (Fenghour, Wakeham and Vesovic 1998, without the critical
// enhancement). Used to build the CO2 property table; T in K, rho in kg/m3,
// p in Pa, h in J/kg (ideal gas at 298.15 K and 0.101325 MPa has h = 0),
// viscosity in Pa s.
namespace kx::fluid::co2ref {

inline constexpr double Tc = 304.1282;
inline constexpr double rhoc = 467.6;
inline constexpr double pc = 7.3773e6;
inline constexpr double R = 188.9241;

struct Props {
    double p = 0, h = 0, dpdrho = 0, g = 0;
};

// Pressure, enthalpy, (dp/drho)_T and Gibbs energy at (T, rho).
Props at(double T, double rho);
// Saturated liquid and vapour densities and the vapour pressure at T < Tc.
// Returns false when the iteration does not converge.
bool saturation(double T, double& rho_liq, double& rho_vap, double& ps);
// Stable-phase density at (T, p) (below Tc the phase is chosen by the vapour pressure).
double density(double T, double p);
// Viscosity at (T, rho).
double viscosity(double T, double rho);

}  // namespace kx::fluid::co2ref
