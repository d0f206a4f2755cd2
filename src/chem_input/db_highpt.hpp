#pragma once
// The pressure-temperature grid database: its reader, and the lookup of
// log K and activity parameters at a block's temperature and pressure.
#include <span>
#include <string_view>

#include "common/run.hpp"

namespace kx::chem_input {

// Reads the grid database named by thermodat(1) for the run's chemical system.
void readtherm_xpt(Run& r);

// Bilinear value of table(1..ntemp, 1..npress) (leading dimension 36) at
// (t, p); flag 1 when a fallback value for missing data was taken.
double interp2d(i64 ntemp, const double* taxis, i64 npress, const double* paxis, const double* table, double t,
                double p, std::string_view name, i64& flag);
// Lagrange value of y(1..n) on xaxis at x; flag 1 beyond the last valid point.
double interp1d(i64 n, const double* xaxis, const double* y, double x, double xmax, std::string_view name,
                i64& flag);
// Index of the axis point hit by x, else the last point below x (0 below the first).
i64 binarysearch(i64 n, const double* axis, double x);
// The once-per-item warning for a point outside the data of a table.
void warn_outside(Run& r, double t, double p, std::string_view name, double value);

// Log K of every complex, mineral and gas and the activity parameters at
// (t, p); safe to call from several threads at once.
void assign_highpt(Run& r, double t, double tk, double p, double& adh, double& bdh, double& bnacl, double& bion,
                   std::span<double> logk_aq, std::span<double> logk_min, std::span<double> logk_gas,
                   std::span<double> logk_kin, std::span<double> win_min, std::span<double> win_kin);

}  // namespace kx::chem_input
