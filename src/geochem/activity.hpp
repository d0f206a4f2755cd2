#pragma once
// Extended Debye-Hueckel activity model (HKF81 form for NaCl-dominated
// solutions): its temperature-dependent parameters and the activity
// coefficients and water activity of one solution.
#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

// Debye-Hueckel A (kg^0.5 mol^-0.5) and B (1e8 cm^-1 kg^0.5 mol^-0.5), the
// scaled b(NaCl) and b(Na+Cl-) of the HKF81 model at tc (deg C), tk (K).
void hkfpar(Run& r, double tc, double tk, double& A, double& B, double& bnacl, double& bnacl_ion);

// Ionic strength, sum of molalities, activity coefficients of every primary
// species and complex, and the water activity (gamp/glogp of H2O) of the
// solution in w, with the parameters w.A, w.B, w.bnacl, w.bnacl_ion at w.tk.
// The H2O entry of w.cp holds 1.0 while it runs.
void dh_hkf81(Run& r, Workspace& w);

// (lambda - 2 ln lambda - 1/lambda) / eps^3 with lambda = 1 + eps, eps >= 0:
// 1/3 at eps = 0; by its series for small eps, where the direct form cancels.
double dh_water_term(double eps);

}  // namespace kx::geochem
