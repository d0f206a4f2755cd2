#pragma once
// Surface complexation of one grid block: the surface complexes by mass action
// with an electrostatic factor, one charge-potential equation per active
// surface (constant capacitance, linear diffuse layer, Gouy-Chapman), and the
// derivatives the Newton solvers need.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct Workspace;

inline constexpr double FARADAY = 96485.0;
inline constexpr double RGAS = 8.3144;
inline constexpr double EPS_EPS0_R = 5.778832261599998e-9;   // relative permittivity x eps0 x R
inline constexpr double LN10 = 2.302585092994046;

// One evaluation's inputs and outputs (the caller's arrays, 1-based).
struct SurfaceEval {
    // in
    double tk = 298.15, ionic = 0.0, w = 1.0;
    const Arr<double>* gamp = nullptr;   // activity coefficients of the primaries
    const Arr<double>* cp = nullptr;     // primary concentrations
    const Arr<double>* logk = nullptr;   // log K of each surface complex
    const Arr<double>* area = nullptr;   // sorption area of each surface, m2 per kg water
    const Arr<double>* x = nullptr;      // potential variable of each surface
    i64 nact = 0;
    const Arr<i64>* active = nullptr;    // surface number of each active position
    const Arr<i64>* pos = nullptr;       // active position of each complex (0 none)
    // out
    Arr<double>* cd = nullptr;           // surface complex concentrations
    Arr2<double>* dr_dx = nullptr;       // (45, 45): d R_k / d X_k'
    Arr2<double>* du_dx = nullptr;       // (45, 45): d (surface part of total s) / d X at (s, k)
    Arr2<double>* dr_dc = nullptr;       // (45, 45): d R_k / d ln c_s at (k, s)
    Arr2<double>* wdc = nullptr;         // (45, 45): w d c_j / d ln c_s at (j, s)
    Arr<double>* res = nullptr;          // charge-potential residual of each active position
};

// The surface model's inputs and outputs in the arrays of a block workspace.
SurfaceEval surface_eval(Workspace& w);

// Mass action of the surface complexes.
void cd_cp(Run& r, const SurfaceEval& e);
// Derivatives of the complexes with respect to the relative changes of the primaries.
void dcd_dcp(Run& r, const SurfaceEval& e);
// The whole model: mass action, the potential equations of the active
// surfaces with their derivatives, and the complex derivatives.
void admodel(Run& r, const SurfaceEval& e);

}  // namespace kx::geochem
