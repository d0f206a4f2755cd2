#pragma once
// Real-gas mixture facility: cubic equations of state (Peng-Robinson,
// Redlich-Kwong, Soave-Redlich-Kwong) for up to three gases, fugacity
// coefficients, enthalpy and entropy departures, ideal-gas changes, the
// viscosity by a corresponding-states method and the solubility of the gases
// in liquid water. Units: T in K, P in Pa, R = 8314.33 J/(kmol K).
//
// The routines work on the facility's storage blocks (RealgasStorage, part of
// the fluid storage of a Run); `zevsreal` is the driver a caller uses with
// `gaseos1` and `gaseos2` filled.
#include <array>
#include <string_view>

#include "fluid/realgas_storage.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

inline constexpr double RG_R = 8314.33;           // J/(kmol K)
inline constexpr double RG_R2 = 69128083.3489;    // R squared

// Fixed component list: 1 CH4, 2 C2H6, 3 C3H8, 4 H2S, 5 CO2, 6 N2, 7 O2, 8 H2O, 9 CH3OH.
enum RgComponent : i64 { RG_CH4 = 1, RG_C2H6, RG_C3H8, RG_H2S, RG_CO2, RG_N2, RG_O2, RG_H2O, RG_CH3OH };

struct RgComponentData {
    const char* name;
    double mw;      // kg/mol
    double tc;      // K
    double pc;      // Pa
    double zc;
    double vc;      // m3/kmol
    double omega;   // acentric factor
    double dipole;  // debye
    std::array<double, 5> cp;  // ideal-gas Cp/R polynomial in T (K)
};

// Data of component `id` (1..9).
const RgComponentData& rg_component(i64 id);

enum class RgEos { pr, rk, srk };

// ---- set-up ----------------------------------------------------------------------
// Interaction tables of one equation (ra01; k_srk also fills ra11).
void k_srk(RealgasStorage& g);
void k_pr(RealgasStorage& g);
void k_rk(RealgasStorage& g);

// Selects the equation and components 1..n (n <= 3) by component number:
// fills cp01, its interaction table, the working copies of the component data
// and ra02; sets the count to n, the liquid-phase interaction option to 1,
// the gas-phase H2S option and mixing-rule selector to 0 and the salinity to 0.
void rg_select(RealgasStorage& g, RgEos eos, const i64* ids, i64 n);

RgEos rg_eos(const RealgasStorage& g);   // from cp01

// ---- cubic equation, mixing, roots --------------------------------------------------
// Peng-Robinson temperature function of selected component `i` at reduced
// temperature theta; stores the temperature factor m of the component.
double a_pr(RealgasStorage& g, double theta, double cs, double omega, i64 i);

// Coefficients of the cubic Z^3 + c2 Z^2 + c1 Z + c0 = 0 in Z for the
// dimensionless attraction A and co-volume B.
void cubic_coefficients(RgEos eos, double A, double B, double& c2, double& c1, double& c0);

// Roots of Z^3 + c2 Z^2 + c1 Z + c0 = 0: largest root, smallest non-negative
// root (1e10 when none) and the number of real roots (1 or 3).
void croot(double c2, double c1, double c0, double& zmax, double& zmin, i64& nroot);

// Parameters of the selected components and of the mixture at (P, T) with the
// mole fractions in ra09, and the two roots with their densities (kg/m3).
// Phase 'L' with the Peng-Robinson equation and the liquid-phase option on
// writes the salinity-dependent water interaction parameters into ra01.
void zcomp(RealgasStorage& g, double P, double T, char phase, double& zliq, double& zgas,
           double& rhog, double& rhol, i64& nroot);

// Liquid-phase Peng-Robinson interaction parameters with water (theta and
// omega of the other component, cs the salinity).
double pr_kw1(double theta, double omega, double cs);   // CH4, C2H6, C3H8
double pr_kw2(double theta);                            // H2S
double pr_kw3(double theta, double cs);                 // CO2
double pr_kw4(double theta, double cs);                 // N2, O2

// ---- fugacity, departures, ideal-gas changes -----------------------------------------
// Fugacity coefficients of the selected components at root Z into ra09.phi
// (after zcomp at the same state).
void fugac(RealgasStorage& g, double P, double T, double Z);
// phi_K * X - F, with the coefficients recomputed as fugac does.
double xphi(RealgasStorage& g, double P, double T, double Z, i64 K, double X, double F);
// Enthalpy (J/kmol) and entropy (J/(kmol K)) departures, ideal minus real, into
// rp02 words 3 and 4 (after zcomp at the same state).
void hs_dep(RealgasStorage& g, double T, double Z);
// Ideal-gas enthalpy and entropy changes from (Tx, Px) to (Ty, Py) into rp02
// words 1 and 2; the enthalpy also into gaseos2.h_ideal.
void hs_ide(RealgasStorage& g, double Tx, double Ty, double Px, double Py);

// ---- viscosity -------------------------------------------------------------------------
// Mixture viscosity in micropoise at (P, T) and compressibility Z.
double gasvis(const RealgasStorage& g, double P, double T, double Z);
// The ten density-correction functions E(1..10) (E[0] unused).
void ei_com(std::array<double, 11>& E, double omega, double mur4, double kappa);

// ---- solubility in water ------------------------------------------------------------------
// log10 K (mol/(kg bar)) of the selected components into lk(1..nc), and the
// Henry terms into ra12 (uses ra09.phi).
void calc_k2(RealgasStorage& g, RgVec3& lk, double P, double T, i64 nc);
// Aqueous mole fractions X and molalities Mo of the selected components in
// water in equilibrium with the gas (uses ra09.y and ra09.phi). Stops the run
// below 285.15 K.
void solub(RealgasStorage& g, double P, double T, RgVec3& X, RgVec3& Mo, i64 nc);
// log10 K from pure-water properties; rho_w is the density of liquid water at
// (T, P) in kg/m3. Leaves the mole fractions as they were.
void calc_k1(RealgasStorage& g, RgVec3& lk, double P, double T, i64 nc, double rho_w);
// Activity coefficients of the dissolved gases at salinity cs.
void gamcal1(const RealgasStorage& g, double cs, RgVec3& G, double T, i64 nc);
// Density (kg/m3) and specific internal energy (J/kg) of compressed liquid
// water at t (deg C) and P (Pa), with no temperature cap and no failure flag;
// outside the formulation's range a listing line and the outputs unchanged.
void xcowat(Run& r, double t, double P, double& rho, double& u);
// Reduced saturation pressure of water ps/pc and its derivative with respect
// to theta = T/Tc.
void pvap(double theta, double& pr, double& dpr);

// ---- driver ----------------------------------------------------------------------------------
// Evaluates the gas of gaseos1 and gaseos2 words 1..3; IE(15) chooses the
// equation and IE(16) the second gas on the first call.
void zevsreal(Run& r);

}  // namespace kx::fluid
