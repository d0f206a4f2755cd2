#pragma once
// The Pitzer ion-interaction section at the end of a thermodynamic database.
#include <string>

#include "common/run.hpp"

namespace kx::chem_input {

// Slots of ptzpara_ft (first coefficient of each kind).
inline constexpr i64 PTZ_BETA0 = 1, PTZ_BETA1 = 7, PTZ_BETA2 = 13, PTZ_ALPHA1 = 19, PTZ_ALPHA2 = 20, PTZ_CPHI = 21,
                     PTZ_LAMBDA_NC = 27, PTZ_LAMBDA_NA = 33, PTZ_THETA_CC = 39, PTZ_THETA_AA = 45, PTZ_PSI_CCA = 51,
                     PTZ_PSI_CAA = 57, PTZ_ZETA_NCA = 63;

// Reads the Pitzer section of `file` for the species sorted in ptzindex1.
void pitz_data(Run& r, const std::string& file);

}  // namespace kx::chem_input
