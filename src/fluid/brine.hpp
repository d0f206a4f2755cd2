#pragma once
// Brine (H2O-NaCl), halite and dissolved-CO2 correlations. T in deg C, P in Pa,
// XS the NaCl mass fraction of the brine. Kernels report failures through their
// bool result; the Run forms write version records, set the failure flag of
// konit to 2 and write the messages.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

// ---- kernels ------------------------------------------------------------------
struct CobriOut {
    double rho = 0, h = 0, viswat = 0;
    bool tcrit_failed = false;   // critical temperature did not converge (Tc = 0 used)
    bool above_critical = false; // T at or above the solution's critical temperature
    bool cowat_failed = false;
};
// Density and enthalpy of brine; false when a water evaluation failed or the state
// lies above the critical temperature of the solution (no compressibility there).
bool cobri(double T, double P, double psb, double psw, double xs, i64 ie14, i64 ie15, CobriOut& out);
// The same, always evaluated (cobri keeps the last results per thread).
bool cobri_formula(double T, double P, double psb, double psw, double xs, i64 ie14, i64 ie15, CobriOut& out);
bool tcrit(double xs, double& tc);
void visb(double T, double xs, i64 ie14, double viswat, double& mu);
bool satb(double T, double xs, i64 ie14, double& psb, double& t_bad, bool& kelvin);
// The same without the per-thread store of recent results.
bool satb_formula(double T, double xs, i64 ie14, double& psb, double& t_bad, bool& kelvin);
void halite(double T, double& xeq);
double dhal(double T, double P);
double hhal(double T);
void movo(double T, double& v, double& rho_co2);
void solut(double T, double& hsol, double xs, i64 ie14);
double akrel(double phi_f, i64 ie11, double fe1, double fe2);
// Enthalpy of brine by the default correlation (salt increment dh, total h).
bool brinen(double T, double P, double ps, double xs, double& dh, double& h);

// ---- Run forms ----------------------------------------------------------------
void cobri(Run& r, double T, double P, double psb, double psw, double xs, double& rho, double& h);
void visb(Run& r, double T, double P, double psb, double psw, double xs, double& mu);
void satb(Run& r, double T, double xs, double& psb);
void halite(Run& r, double T, double& xeq);
double dhal(Run& r, double T, double P);
double hhal(Run& r, double T);
void movo(Run& r, double T, double& v, double& rho_co2);
void solut(Run& r, double T, double& hsol, double xs);
double akrel(Run& r, double phi_f);
void tcrit(Run& r, double xs, double& tc);
void brinen(Run& r, double T, double P, double ps, double xs, double& dh, double& h);
void vish2o(Run& r, double T, double rho, double& mu);

}  // namespace kx::fluid
