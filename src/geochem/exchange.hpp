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
double exchange_ct(const Run& r, const ExchangeBlock& b);

// Exchanged concentration x(k) of every exchanged species on exchange site
// `site` (its selectivities are those of the site); gam and conc are the
// activity coefficients and concentrations of the aqueous list. Returns C_T in ct.
void cx_ct(Run& r, Arr<double>& x, const Arr<double>& gam, const Arr<double>& conc, const ExchangeBlock& b,
           i64 site, double& ct);

// d x(k) / d c(j) for the primaries j = 1..npri by one-sided differences
// (step 1e-7 c_j) into dx(k, j). conc (the aqueous list) and cp (the primary
// concentrations) are perturbed together and restored; x keeps the base values.
// xwork holds one perturbed evaluation.
void dcx_dcp(Run& r, Arr2<double>& dx, Arr<double>& x, Arr<double>& conc, const Arr<double>& gam, Arr<double>& cp,
             const ExchangeBlock& b, i64 site, double& ct, Arr<double>& xwork);

}  // namespace kx::geochem
