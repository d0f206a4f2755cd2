#pragma once
// The per-thread workspace of the chemistry of one grid block: the solution
// (primary concentrations, complexes, totals, activity coefficients), the
// constants at block conditions, the mineral, gas, surface, exchange and
// kinetic arrays and the solver's scratch. One workspace per thread of the
// chemistry loop, sized once per run from the counts of the chemical system;
// nothing in it is allocated while a block is solved. Arrays are 1-based in
// the index spaces of the chemical system (primary p, complex c, equilibrium
// mineral m, kinetic mineral m, gas i, surface complex s, surface u, site t,
// exchanged species x, aqueous kinetic reaction p).
#include <string_view>

#include "chem_setup/storage.hpp"
#include "common/array.hpp"
#include "geochem/pitzer_state.hpp"

namespace kx {
struct Run;
}

namespace kx::geochem {

struct Workspace {
    chem_setup::Counts n;                // the counts the workspace is sized for

    // ---- solution --------------------------------------------------------
    Arr<double> cp;        // primary concentrations, mol/kg water; the H2O entry holds Xh2o between evaluations
    Arr<double> tt;        // primary totals delivered by transport (mass-balance target)
    Arr<double> U2;        // primary totals of the current speciation
    Arr<double> cs;        // complex concentrations
    Arr<double> call;      // all aqueous species (primaries then complexes)
    Arr2<double> D;        // (npri, npri) d U2_i / d ln c_j
    Arr<double> gamp;      // activity coefficients of primaries (npri + 1 entries); H2O holds the water activity
    Arr<double> glogp;     // log10 of gamp
    Arr<double> gamc;      // activity coefficients of complexes
    Arr<double> glogc;     // log10 of gamc
    double ionstr = 0.0;   // ionic strength, mol/kg water
    double sqrti = 0.0;    // its square root
    double summ = 0.0;     // sum of molalities
    double ph = 0.0;       // pH
    Arr<double> mstar;     // molality of each primary apportioned from the charged complexes (water activity)

    // ---- constants at block conditions -------------------------------------
    double A = 0.0, B = 0.0;            // Debye-Hueckel parameters
    double bnacl = 0.0, bnacl_ion = 0.0;  // scaled b(NaCl) and b(Na+Cl-) of the HKF81 model
    Arr<double> logk_aq;   // log K of complexes
    Arr<double> logk_min;  // log K of equilibrium minerals
    Arr<double> logk_gas;  // log K of gases
    Arr<double> logk_ads;  // log K of surface complexes
    Arr<double> logk_kin;  // log K of kinetic minerals
    Arr<double> siwin;     // supersaturation window of equilibrium minerals (log10)
    Arr<double> siwin_kin; // supersaturation window of kinetic minerals (log10)
    Arr<double> dh_aq;     // reaction enthalpy of complexes, J/mol
    Arr<double> dh_min;    // reaction enthalpy of equilibrium minerals
    Arr<double> dh_kin;    // reaction enthalpy of kinetic minerals
    Arr<double> dh_gas;    // reaction enthalpy of gases

    // ---- equilibrium minerals --------------------------------------------
    Arr<double> si;        // log10(Q/K)
    Arr<double> si_prev;   // si of the previous evaluation
    Arr<double> dmin;      // amount precipitated (+) or dissolved (-) in the step, mol/kg water
    Arr<double> dmin_kgw;  // dmin over the converged water amount, for the flow's mineral sources

    // ---- gases -------------------------------------------------------------
    Arr<double> cmg;       // gas amount (fixed-pressure gases are Newton variables)
    Arr<double> pgas;      // partial pressure, bar (for a fixed gas its fixed pressure)
    Arr<double> gas_res;   // log10 mismatch of the gas equilibrium
    Arr<double> fugac;     // fugacity coefficients
    Arr2<double> dcmg;     // (ngas, npri) d cmg / d ln c

    // ---- surfaces ------------------------------------------------------------
    Arr<double> psi;       // potential variable of each surface
    Arr<i64> surf_list;    // surface number of each surface whose potential is a Newton variable
    i64 nsurf = 0;         // number of those surfaces
    Arr<i64> complex_pos;  // position in surf_list of each surface complex's surface, 0 none
    Arr<double> area;      // sorption area of each surface per kg water
    Arr<double> cads;      // surface complex concentrations, mol/kg water
    Arr2<double> W;        // (nads, npri) w d c_s / d ln c
    Arr2<double> dR_dX;    // (nsurf, nsurf) charge balances by potentials
    Arr2<double> dT_dX;    // (npri, nsurf) surface part of the totals by potentials
    Arr2<double> dR_dlnc;  // (nsurf, npri) charge balances by ln c
    Arr<double> surf_res;  // charge-balance residual of each surface

    // ---- exchange --------------------------------------------------------------
    Arr2<double> cex;      // (nsites, nexc) exchanged concentrations per site
    Arr3<double> dcex;     // (nsites, nexc, npri) d cex / d c
    Arr<double> cec;       // exchange capacity of each site
    Arr<double> ct;        // total site concentration of each site
    Arr<double> cex_site;  // (nexc) one site's exchanged concentrations
    Arr2<double> dcex_site;  // (nexc, npri) their derivatives
    Arr<double> cex_work;  // (nexc) one perturbed evaluation

    // ---- kinetic minerals -----------------------------------------------------
    Arr<double> omega;     // saturation ratio used in the rate formulas
    Arr<double> omega_dir; // saturation ratio choosing the direction
    Arr<double> rate;      // rate, mol/kg water/s (+ dissolution)
    Arr<double> prec_sum;  // sum of the precipitation mechanisms
    Arr<double> diss_sum;  // sum of the dissolution mechanisms
    Arr<double> area_kin;  // reactive surface area in the block
    Arr<double> kin_src;   // kinetic source of each primary
    Arr2<double> dkin_src; // (npri, npri) d kin_src / d ln c
    Arr<i64> omega_cross;  // upward crossings of Omega = 1 in this solve
    Arr<double> omega_last;  // the last Omega used in this solve
    Arr<double> ss_frac;   // mole fraction of mineral g in its solid solution (1 for a pure mineral)
    Arr<double> kin_start; // amount at the start of the step (of the whole solid solution for an end-member)

    // ---- aqueous kinetics ---------------------------------------------------
    Arr<double> aq_rate;   // rate of each aqueous kinetic reaction
    Arr<double> aq_src;    // source of each primary
    Arr2<double> daq_src;  // (npri, npri) d aq_src / d c
    Arr<double> aq_src0;   // aq_src at the unperturbed state while differencing

    // ---- block scalars ------------------------------------------------------
    double Xh2o = 1.0;     // water amount factor
    double dliq = 0.0;     // liquid density, kg/L
    double h2o_kgl = 0.0;  // kg water per litre of liquid
    double sg2 = 0.0;      // gas saturation
    double CG = 0.0;       // gas conversion factor
    double sl = 0.0;       // liquid saturation
    double tc = 25.0;      // temperature, deg C
    double tk = 298.15;    // temperature, K
    double p = 1.0;        // pressure, bar
    double vol_div = 1.0;  // divides an amount per volume of medium into mol per kg water
    double phi = 0.0;      // porosity
    double phisl = 0.0;    // porosity x liquid saturation
    double se = 0.0;       // wetted fraction (S_l - S_min)/(1 - S_min)
    double solid = 0.0;    // solid mass per bulk volume times the exchange unit factor
    double f_t = 0.0;      // (1/T_K - 1/298.15)/0.0083144

    // ---- what the warning of an unconverged solve named -----------------------
    // (views of the run's name tables or of literals: nothing is allocated)
    std::string_view fail_type, fail_name;   // "relative", "absolute" or "mass bal"; species, mineral or gas
    double fail_err = 0.0;                   // the error it reported

    // ---- solver scratch (one block at a time) ---------------------------------
    i64 nvar_max = 0;      // npri + nmequ + ngfix + nsurf
    Arr2<double> jac;      // (nvar_max, nvar_max) Jacobian
    Arr<double> rhs;       // right-hand side, then the Newton step
    Arr<double> rhs_copy;  // residual kept before the solve
    Arr<int> ipiv;         // pivots of the factorisation (LAPACK integers)
    Arr<i64> minstat;      // per equilibrium mineral: 0 active, 1 absent, 2 suppressed
    Arr<i64> nflip;        // switch counts
    Arr<double> tolmin;    // mass-action tolerances of minerals
    Arr<double> tolgas;    // of gases
    Arr<i64> active;       // the active equilibrium minerals

    // ---- Pitzer model: parameters at the block temperature and scratch -------
    PitzerState pitzer;
};

// Sizes every array of `w` for the chemical system of `r` (zero-filled).
void size_workspace(Workspace& w, const Run& r);

}  // namespace kx::geochem
