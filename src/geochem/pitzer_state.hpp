#pragma once
// Per-thread values of the Pitzer model: the interaction parameters at the
// last temperature evaluated, the terms of the last evaluation and the
// scratch of one evaluation. Sized on first use from the species lists.
#include <array>

#include "common/array.hpp"

namespace kx::geochem {

// Largest number of interacting pairs (cation-anion, neutral-cation, neutral-anion).
inline constexpr i64 MAX_PITZ_PAIRS = 5000;

struct PitzerState {
    // Parameters at temperature (pitz_tran), per cation-anion pair p.
    Arr<double> beta0, beta1, beta2, c;   // c = C-phi / (2 sqrt|zc za|)
    Arr<double> alpha1, alpha2;
    Arr<double> lam_nc;                   // 2 lambda, row (n - 1) nc + c
    Arr<double> lam_na;                   // 2 lambda, row (n - 1) na + a
    Arr<double> theta_cc, theta_aa, psi_cca, psi_caa, zeta;   // per entry of ptzidex2
    double aphi = 0.0;
    double tc = 0.0;                      // temperature (deg C) of the parameters

    // Terms of the last evaluation (pitz), per cation-anion pair.
    Arr<double> bphi, b, bprime;
    double zsum = 0.0;                    // Z = sum of m |z|
    std::array<double, 2> ptzh2o{};       // word 2: the water activity

    // Scratch of pitz, sized with the parameters.
    Arr<double> mc, ma, mn;               // molalities by list position
    Arr<double> zc, za;                   // charges by list position
    Arr<double> lnc, lna, lnn;            // ln gamma by list position
    Arr<double> phi_cc, phip_cc, phiphi_cc, phi_aa, phip_aa, phiphi_aa;
};

}  // namespace kx::geochem
