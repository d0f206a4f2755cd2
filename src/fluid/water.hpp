#pragma once
// Water and steam: the 1967 IFC industrial formulation (saturation line,
// compressed liquid, superheated steam), the saturation temperature, and
// closed-form viscosities and conductivities. T in deg C, P in Pa.
//
// Each routine comes twice: a plain kernel of its inputs that reports an
// out-of-range input through its bool result, and a Run& form that writes
// the version record, sets the failure flag (word 3 of konit) to 2 and
// writes the listing message. The Run& forms are safe to call from several
// threads at once.
#include <string_view>

#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::fluid {

// ---- kernels ------------------------------------------------------------------
bool sat(double T, double& ps);                                // false: T < 1 C
bool cowat(double T, double P, double& rho, double& u);        // false: sqrt argument < 0
// The same equations at T itself: cowat evaluates above 360 C at 360 C.
bool cowat_uncapped(double T, double P, double& rho, double& u);
// The equations themselves, without the per-thread store of recent results.
bool cowat_formula(double T, double P, double& rho, double& u);
void supst(double T, double P, double& rho, double& u);
void visw(double T, double P, double ps, double& mu);
void viss(double T, double P, double rho, double& mu);
void vis(double T, double P, double rho, double& muw, double& mus, double ps);
void therc(double T, double P, double rho, double& lamw, double& lams, double ps);
bool visco(double T, double P, double xa, double rhov, double& mu);  // false: T <= 0 C
double covis(double tstar, double sigma2, double omega_p, double m, double eps);
// Water viscosity of the 1977 ASME steam tables (Pa s) at density rho.
double vish2o_kernel(double T, double rho);

// Saturation pressure lowered by the block's water activity: MOPR(24) != 0 and
// 0 < aw <= 1 give ps * max(aw, floor); otherwise ps.
double ps_lower(double ps, i64 mopr24, double aw, double floor);

// What the saturation-temperature iteration needs to lower the pressure.
struct WaterActivity {
    i64 mopr24 = 0;     // MOPR(24)
    double aw = 1.0;    // water activity of the element
    double floor = 0.0; // word 4 of constraints
};

// ---- Run forms ----------------------------------------------------------------
void sat(Run& r, double T, double& ps);
void cowat(Run& r, double T, double P, double& rho, double& u);
void supst(Run& r, double T, double P, double& rho, double& u);
void visw(Run& r, double T, double P, double ps, double& mu);
void viss(Run& r, double T, double P, double rho, double& mu);
void vis(Run& r, double T, double P, double rho, double& muw, double& mus, double ps);
void therc(Run& r, double T, double P, double rho, double& lamw, double& lams, double ps);
void visco(Run& r, double T, double P, double xa, double rhov, double& mu);
double covis(Run& r, double tstar, double sigma2, double omega_p, double m, double eps);
// Saturation temperature at P (start T0, 0 for an estimate), lowered by the
// water activity; elem is the element's 5-character name for the stop message.
void tsat(Run& r, double P, double T0, double& T, i64 n, const WaterActivity& act,
          std::string_view elem = "     ");

}  // namespace kx::fluid
