#pragma once
// Cation exchange on one site of one grid block: the exchanged concentrations
// from the activities of the aqueous cations, their derivatives, and the cubic
// site balance of mixed mono-, di- and trivalent cations.
#include "common/array.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct CubicRoots {
    double x1 = 0.0, x2 = 0.0, x3 = 0.0;
};

// Roots of x^3 + a2 x^2 + a1 x + a0 = 0: x1 by Newton from 1, x2 from 0.01,
// x3 from the sum of the roots. A root whose iteration stalls is NaN.
CubicRoots cubic(Run& r, double a2, double a1, double a0);

// The exchange system, constant for the run: species k = 1..nex with the
// aqueous-list index of its cation, the cation charge z_k and the valence
// ratio v_k = z_k / z_ref; the reference species; the convention
// (1 Gaines-Thomas, 2 Vanselow, 3 Gapon); the saturation model (1 divide by
// the liquid saturation, 2 only the wetted part).
struct ExchangeSystem {
    i64 nex = 0;
    i64 ref = 0;
    i64 conv = 1;
    i64 sat_model = 1;
    Arr<i64> cation;      // nex
    Arr<double> z;        // nex
    Arr<double> v;        // nex
};

// Block values of one site evaluation.
struct ExchangeBlock {
    double phi = 0.0;     // porosity
    double sl = 0.0;      // liquid saturation
    double phisl = 0.0;   // porosity x liquid saturation
    double se = 0.0;      // wetted fraction (S_l - S_min)/(1 - S_min)
    double cap = 0.0;     // exchange capacity of the site in the block
    double solid = 0.0;   // solid mass per bulk volume times the unit factor
};

// Total site concentration (equivalents per kg water).
double exchange_ct(const ExchangeSystem& ex, const ExchangeBlock& b);

// Exchanged concentration x(k) of every species on one site with
// selectivities sel(k); gam and conc are the activity coefficients and
// concentrations of the aqueous list. Returns C_T in ct.
void cx_ct(Run& r, const ExchangeSystem& ex, Arr<double>& x, const Arr<double>& gam, const Arr<double>& conc,
           const ExchangeBlock& b, const Arr<double>& sel, double& ct);

// d x(k) / d c(j) for the primaries j = 1..npri by one-sided differences
// (step 1e-7 c_j) into dx(k, j). conc (the aqueous list) and cp (the primary
// concentrations) are perturbed together and restored; x keeps the base values.
void dcx_dcp(Run& r, const ExchangeSystem& ex, i64 npri, Arr2<double>& dx, Arr<double>& x, Arr<double>& conc,
             const Arr<double>& gam, Arr<double>& cp, const ExchangeBlock& b, const Arr<double>& sel,
             double& ct, Arr<double>& xwork);

}  // namespace kx::geochem
