#pragma once
// Kinetic rate laws of minerals: the rate of one kinetic mineral from its
// saturation ratio, rate constants with their temperature factors, affinity
// laws and pH dependence, and the factor that turns the rate constant into
// the derivative of the rate with respect to ln(Omega).
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct Workspace;

inline constexpr double R_KJ = 0.0083144;   // kJ/mol/K

// Arrhenius temperature factor (1/T - 1/298.15)/R with T in kelvin.
inline double arrhenius_f(double tk) { return (1.0 / tk - 1.0 / 298.15) / R_KJ; }

// The parameters of one kinetic mineral's rate law.
struct KinLaw {
    i64 law = 1;            // affinity law: 1 power form, 2 exponential form, other none
    i64 dispre = 3;         // 1 dissolution only, 2 precipitation only, 3 both
    bool twin = false;      // an equilibrium mineral of the same name exists
    // dissolution
    i64 dflag = 0;          // 0 none, 1 pH, 2 power-law mechanisms, 3 saturation-type mechanisms
    double eta = 1.0, theta = 1.0, k25 = 0.0, ea = 0.0;
    double a = 0.0, b = 0.0, c = 0.0;
    double ah1 = 0.0, ah2 = 0.0, s1 = 0.0, s2 = 0.0;
    // precipitation
    i64 pflag = 0;          // as dflag; 5 the constant from the dissolution constant
    i64 irtlaw = 0;         // 0 standard, 1 alternative form
    double etap = 1.0, thetap = 1.0, k25p = 0.0, eap = 0.0;
    double pa = 0.0, pb = 0.0, pc = 0.0;
    double ah1p = 0.0, ah2p = 0.0, s1p = 0.0, s2p = 0.0;
};

// What the rate law gives for one mineral; F, B and U are the affinity
// factor, its base and power term, fph and dph the pH factor and its
// derivative with respect to ln a(H+).
struct KinRate {
    double rate = 0.0, k = 0.0;
    double F = 0.0, B = 0.0, U = 0.0;
    double fph = 1.0, dph = 0.0;
    double mech_d = 0.0, mech_p = 0.0;
};

// Dissolution rate constant at temperature (without the extra mechanisms).
double dissolution_k(const KinLaw& p, double tk, double f);

// The rate (mol per m2... times area) of one mineral: omega is the saturation
// ratio used in the formulas, omega_d the one that chooses the direction,
// omega_c the supersaturation window, ah the activity of H+, area the reactive
// area, logk log K of the mineral; mech_d and mech_p the sums of the extra
// mechanisms of each direction.
KinRate mineral_rate(const KinLaw& p, double omega, double omega_d, double omega_c, double tk, double f, double ah,
                     double area, double logk, double mech_d, double mech_p);

// d rate / d ln(Omega) divided by -k area for the regime that applies (0 outside both).
double omega_factor(const KinLaw& p, const KinRate& q, double omega, double omega_c);

// The rate law of kinetic mineral m as the records give it.
KinLaw kin_law(const Run& r, i64 m);

// Sum of the extra rate mechanisms of kinetic mineral m in one direction
// (0 dissolution, 1 precipitation; other values do nothing) into diss_sum(m)
// or prec_sum(m) of the workspace; 0 when the mineral has none.
void rate_species(Run& r, double f, i64 m, i64 dir, Workspace& w);

// Rates of every kinetic mineral of block `node` at Newton iteration `iter`,
// the sources they put into the primaries' mass balances (kin_src) and the
// derivatives of the sources with respect to ln c (dkin_src); refreshes the
// saturation indices of the kinetic minerals in min_si.
void cr_cp(Run& r, i64 node, i64 iter, Workspace& w);

}  // namespace kx::geochem
