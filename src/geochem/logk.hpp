#pragma once
// Reaction constants at block conditions: log K of every reaction of the
// chemical system, its pressure correction and reaction enthalpy, the
// activity-model parameters and the supersaturation windows of minerals.
#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

// c3 x1 + c2 + c1 x2 + c4 x3 + c5 x4 + c6/x4 (c[0..5] = c1..c6); with x1 = T,
// x2 = ln T, x3 = 1/T, x4 = 1/T^2 it is log K(T) = c1 ln T + c2 + c3 T + c4/T + c5/T^2 + c6 T^2.
double fak(const double* c, double x1, double x2, double x3, double x4);

// -(w1 + w2 x1 + w3 x2 + w4 x3 + w5 x4) f: with x1 = T, x2 = T^2, x3 = 1/T,
// x4 = 1/T^2 and f = (P - Ps)/(ln10 R T) the pressure correction of log K.
double pkcor(const double* w, double x1, double x2, double x3, double x4, double f);

// f x2 (c1 x1 + c3 - c4 x3 - 2 c5 x4): the enthalpy form of the five-term log K
// with x1 = 1/T, x2 = T^2, x3 = 1/T^2, x4 = 1/T^3 and f = R ln10.
double dgdt(const double* c, double x1, double x2, double x3, double x4, double f);

// Supersaturation window at t (deg C): w0, falling to 1 % of w0 at tb when
// ta and tb are set and t > ta.
double supersat_window(double w0, double ta, double tb, double t);

// Fills w.A, w.B, w.bnacl, w.bnacl_ion, the log K, window and enthalpy arrays
// of w at w.tc, w.tk, pressure w.p (bar) and saturation pressure ps (bar).
void assign(Run& r, Workspace& w, double ps);

}  // namespace kx::geochem
