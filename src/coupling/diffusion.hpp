#pragma once
// Diffusion coefficients of dissolved species and gases, the electrical
// conductivity of pore water, and the tortuosity of the liquid and gas phases.
#include "common/run.hpp"

namespace kx::coupling {

// Aqueous diffusion coefficient at temperature T (K) from its pre-exponential
// factor D0 (m2/s) and activation energy Ea (J/mol).
void dcfaqtemp(double T, double D0, double Ea, double& D);

// Hard-sphere kinetic-theory diffusion coefficient (m2/s) of a gas at T (K) and
// P (Pa), molar mass M (g/mol) and squared molecular diameter sig2 (m2).
void gasdiffus(Run& r, double T, double P, double M, double sig2, double& D);

// Conductivity of one pore water: T in deg C, ionic strength I, and per ion
// i = 0..nion-1 its seven coefficients c[7 i .. 7 i + 6] and its molality m[i]
// (ions without a species are passed with m = 0).
double electric_cond_value(double T, double I, i64 nion, const double* c, const double* m);

// The conductivity of block n's pore water at T (deg C) into electcond(n),
// from the ions of the conductivity table and the block's concentrations.
void electric_cond(Run& r, i64 n, double T);

// Tortuosity of every element from the saturation S (1-based, one per element)
// into column `col` of tortmp (1 liquid, 2 gas).
void tortcalc(Run& r, const Arr<double>& S, i64 col);

// Tortuosity of one element: tau_mat the material's factor (0 Millington-Quirk,
// < 0 percolation law, > 0 constant), phi the porosity, phi_ref the reference
// porosity, nt and phic the material's percolation exponent and critical porosity.
double tortuosity(double S, double tau_mat, double phi, double phi_ref, double nt, double phic);

}  // namespace kx::coupling
