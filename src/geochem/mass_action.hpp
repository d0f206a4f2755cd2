#pragma once
// Mass action of one solution: complexes, component totals and their
// derivatives, pH; saturation indices of equilibrium minerals and the state
// of every gas.
#include "common/run.hpp"
#include "geochem/workspace.hpp"

namespace kx::geochem {

// Sum of nu (log10 c + log10 gamma) over the component slots of reaction k
// (stoichiometry nu, slots as in the reaction tables).
double log_iap(const Arr2<double>& nu, const Arr2<i64>& slots, i64 k, const Workspace& w);

// Complexes w.cs, totals w.U2, their derivatives w.D with respect to the
// relative changes of the primaries (the water column: of the water amount)
// and w.ph, from w.cp (H2O entry 1.0), w.Xh2o, the activity coefficients and
// w.logk_aq.
void cs_cp(Run& r, Workspace& w);

// Saturation indices w.si of the equilibrium minerals (the previous ones kept
// in w.si_prev); per gas its partial pressure w.pgas and amount w.cmg (free
// gases) or the residual w.gas_res against its fixed pressure (held in
// w.pgas), and the amount derivatives w.dcmg, from w.sg2, w.sl and w.CG.
void cmq_cp(Run& r, Workspace& w);

}  // namespace kx::geochem
