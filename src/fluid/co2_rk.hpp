#pragma once
// Redlich-Kwong equation of state of the CO2-rich phase: temperature-dependent
// parameters, the H2O-CO2 mixing rule, the cubic in molar volume with the choice
// of the physical root, fugacity coefficients, the enthalpy departure and the
// ideal-gas enthalpies. Units: T in C at the interfaces (TK inside), P in bar,
// V in cm3/mol, a in bar cm6 K^0.5/mol2, b in cm3/mol, enthalpies in J/mol.
//
// The working storage of one evaluation travels in an RkState; every evaluation
// sets it afresh, so concurrent evaluations need only their own states.
#include <iosfwd>

#include "common/array.hpp"

namespace kx::fluid::rk {

inline constexpr double TL = 99.0;   // switch temperatures (C)
inline constexpr double TU = 109.0;
inline constexpr double R = 83.143242;
inline constexpr double kWaterMolesPerKg = 55.508;
inline constexpr double kPcCo2 = 73.8;     // bar
inline constexpr double kTcCo2 = 305.15;   // K
inline constexpr double kMaxPower = 306.0;

struct RkState {
    // p_t
    double T = 0, TK = 0, sqTK = 0, TK15 = 0, P = 0;
    // eos_ft_data and their slopes (deriv)
    double a_co2_low = 0, a_h2o = 0, a_co2 = 0, k1 = 0, k2 = 0;
    double s_co2_low = 0, s_h2o = 0, s_co2 = 0, s_k1 = 0, s_k2 = 0;
    double dam_dT = 0, da_low_dT = 0;
    // eos_mix
    double am = 0, bm = 0, a_low = 0, b_low = 0, ax = 0;
    // volume
    double v_mix = 0, v_low = 0, v_max = 0, v_min = 0;
    std::ostream* screen = nullptr;   // warnings (standard output when null)
};

bool in_gap(double T);   // strictly between TL and TU
void set_pt(RkState& s, double T, double Pbar);
void eos_ftpar(RkState& s, double TK);
// Mixing rule at y (T >= TU) or the low-temperature CO2 parameters (T <= TL);
// stops the run between TL and TU.
void rmix(RkState& s, double y);
// Solves the cubic for a, b at T, P of the state; V the chosen root.
void rk(RkState& s, double a, double b, double& V, double y);
void fuga(RkState& s, double& V, double& phi_h2o, double& phi_co2, double& Z, double y, i64 pass);
void phi(const RkState& s, double V, double y, double& phi_h2o, double& phi_co2);
double getaproperpower(double x);
// Enthalpy departure of the state last solved; false between TL and TU.
bool enthalp(RkState& s, double& hdep);
void enth_ft(double& h_h2o, double& h_co2, double TK);
void cubicinter(double T, double Ta, double Tb, double fa, double fb, double& sa, double& sb, double& f);
double func(double c0, double c1, double c2, double c3, double c4, double x);

}  // namespace kx::fluid::rk
