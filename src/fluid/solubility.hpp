#pragma once
// Mutual solubility of H2O and CO2: the mass fraction XL of CO2 dissolved in
// brine and the mass fraction YG of H2O in the CO2-rich phase at (T, P, XS).
// A high-temperature model (iterative, Redlich-Kwong mixture, T >= 109 C, with
// its own non-iterative branch at T <= 99 C), a low-temperature model on the CO2
// table (IE(16) = 1, T <= 99 C), and a cubic Hermite blend between 99 and 109 C.
#include <iosfwd>

#include "common/array.hpp"
#include "fluid/props_storage.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

struct SolubilityOut {
    double xl = 0, yg = 0, z = 0;
    double fuga = 0;         // CO2 fugacity coefficient of the last evaluation
    bool fuga_set = false;   // false when no CO2-rich phase could exist (left unchanged)
    bool sat_failed = false; // water saturation pressure out of range (T < 1 C)
};

// High-temperature model.
void pvtcx_i(double T, double P, double xs, SolubilityOut& o, std::ostream* screen = nullptr);
// Low-temperature model on the CO2 table.
void pvtcx_old(const Co2Table& t, double T, double P, double xs, SolubilityOut& o, std::ostream* screen = nullptr);
// Selection and blend.
void pvtcx(const Co2Table& t, i64 ie16, double T, double P, double xs, SolubilityOut& o,
           std::ostream* screen = nullptr);

// Equilibrium data of the models.
struct ThermoOut {
    double psat_bar = 0, c = 0, k_co2 = 0, k_h2o = 0, gamma_p = 1, F = 0;
    bool sat_failed = false;
};
void thermo(double T, double Pbar, double V, double m_cl, double m_na, double m_ca, double m_so4, ThermoOut& o);
// The mole-fraction step of the high-temperature model (y water in the CO2-rich
// phase, x CO2 in the brine) for fugacity coefficients and activity factors.
void yh2o(const ThermoOut& th, double Pbar, double phi_h2o, double phi_co2, double gam_h2o, double gam_co2, double& y,
          double& x);
// Salting-out factor of CO2 of the high-temperature model (gamma' of thermo).
double calc_gam(double TK, double m_cl, double m_na, double m_ca, double m_so4);

// Run forms: version records, fuga_coe2, the failure flag and message of sat.
void pvtcx(Run& r, double T, double P, double xs, double& xl, double& yg, i64 n);
void pvtcx_i(Run& r, double T, double P, double xs, double& xl, double& yg, double& z, i64 n);
void pvtcx_old(Run& r, double T, double P, double xs, double& xl, double& yg, double& z, i64 n);

}  // namespace kx::fluid
