#pragma once
// Speciation of a water given by one constraint per primary species (a total,
// equilibrium with a mineral or gas, a fixed activity, charge balance), and
// the surface equilibration modes in which every primary row is a mass
// balance and the surface potentials are further unknowns. A damped
// Newton-Raphson iteration on the primary concentrations.
#include "common/array.hpp"

namespace kx {
struct Run;
}
namespace kx::geochem {
struct Workspace;
}

namespace kx::chem_setup {

// The constraints of one water, by primary species i.
struct WaterConstraints {
    Arr<i64> icon;        // 1 or 5 total, 2 mineral or gas, 3 fixed activity, 4 charge balance
    Arr<double> ctot;     // total (mol/kg water) or target activity
    Arr<double> target;   // type 2: target log10(Q/K) (mineral) or log10 of the partial pressure (gas)
    Arr<i64> mineral;     // type 2: the fixing mineral g, 0 none
    Arr<i64> gas;         // type 2: the fixing gas, 0 none
    explicit WaterConstraints(i64 npri = 0) { resize(npri); }
    void resize(i64 npri) {
        icon.resize(npri, 0);
        ctot.resize(npri, 0.0);
        target.resize(npri, 0.0);
        mineral.resize(npri, 0);
        gas.resize(npri, 0);
    }
};

// Step limit of iteration k: 0.75, 0.625, then 0.5 up to iteration 80 and
// (k div 80) x 0.5 after.
double init_step_limit(i64 k);

// Scales the relative changes dx(1..n) to the limit of iteration k and caps
// every decrease at 90 % so that no concentration reaches zero. Returns the
// largest relative change before scaling.
double limit_init_step(Arr<double>& dx, i64 n, i64 k);

// Saturation indices of the equilibrium minerals (previous ones kept) and
// partial pressures of the gases from the current activities.
void cmq_cp_init(Run& r, geochem::Workspace& w);
// Saturation ratios of the kinetic minerals (w.omega and w.omega_dir).
void cr_cp_init(Run& r, geochem::Workspace& w);
// One evaluation: three activity passes with the complexes, the saturation
// states, and the surface model in modes 1 and 2.
void cheminit(Run& r, i64 mode, geochem::Workspace& w);
// Jacobian w.jac and right-hand side w.rhs of the constraint rows; n returns
// the size of the system.
void jacobinit(Run& r, i64 mode, geochem::Workspace& w, const WaterConstraints& c, i64& n);

// Speciates the water of w. Mode 0: rows by constraint type; mode 1: every
// primary row the mass balance of c.ctot with the surface complexes counted
// and the surface potentials as unknowns; mode 2: as 1 with the aqueous
// primaries other than water held. The workspace holds the start values
// (cp with the water amount in its water entry, psi), log K and activity
// parameters at the water's conditions, fugacity coefficients, and for modes
// 1 and 2 the surface lists and areas. iter returns the iterations done.
// Returns true when the changes fell below the tolerance; false when the
// iteration limit was reached, the system was singular or a value was not
// finite (w then holds the last iterate).
bool nrinit(Run& r, i64 mode, i64& iter, geochem::Workspace& w, const WaterConstraints& c);

}  // namespace kx::chem_setup
