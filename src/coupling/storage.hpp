#pragma once
// Storage blocks of the reactive-transport coupling: what the flow reads
// (reaction sources), what the flow-to-chemistry transfer fills, and the
// per-block products, saved transport matrix and working arrays that the
// reactive step keeps from one call to the next for the whole run.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/array.hpp"
#include "common/block_table.hpp"

namespace kx {
struct Run;
}

namespace kx::coupling {

struct ChemWorkspaces;

// Strided view of a per-block, per-component table: t(n, i) with block n and
// component i, both 1-based. Lets the transport routines work on any layout of
// the chemical state (block-fastest columns or one record per block).
struct Cols {
    double* p = nullptr;
    i64 sn = 0, si = 0;   // strides of the block and the component index
    double& operator()(i64 n, i64 i) const { return p[(n - 1) * sn + (i - 1) * si]; }
    static Cols of(Arr2<double>& a) { return {a.data(), 1, a.dim1()}; }   // a(n, i), n fastest
};

// The eleven arguments of the reactive step, owned by the time loop.
struct CoupleArgs {
    i64 status = 1;           // in: 1 new step, 2 first step after a chemical restart, 0 repeat; out: 1 accepted, 0 rejected
    i64 itmax_step = 0;       // largest per-block chemistry iteration count of the last pass
    i64 mxitch = 0;           // largest count since the last iteration record
    i64 iter_total = 0;       // chemistry Newton iterations of the run
    Arr2<double> swell;       // (n, mineral) swelling fractions
    Arr<double> ionstr0;      // ionic strength of each block at the start of the step
    double swell_i0 = 0.0, swell_cmax = 0.0;
    std::string mxitch_id = "NoMax";
    i64 w3 = 0;
};

// The flow state before the update of a converged step, kept so that a flow
// step that the reactive step rejects is repeated from where it started.
struct FlowSnapshot {
    Arr<double> p1, e4, e5, e6;
    Arr<double> reactco2, reacth2o, dhreactsum;   // the reaction sources the step applied
    double sumtim = 0.0;
    bool valid = false;
};

// What the run accepted without convergence, for the summary at its end and
// its exit status.
struct Unconverged {
    i64 solves = 0;                  // block solves that ended unconverged
    // the worst of them: the largest error, then the lowest block, then the earliest
    i64 block = 0;
    double time = 0.0, error = 0.0;
    std::string type, name;
    i64 limit_steps = 0;             // steps accepted at the sequential pass limit, unconverged
    // the one of them with the largest last change (the earliest of equal ones)
    double limit_time = 0.0, limit_change = 0.0, limit_tol = 0.0;
    i64 limit_passes = 0;
    bool reported = false;           // the summary is written once
    bool any() const { return solves > 0 || limit_steps > 0; }
};

struct Storage {
    CoupleArgs args;
    Unconverged unconverged;
    FlowSnapshot before_update;
    std::array<i64, 3> ico2{};        // [1] reaction-source switch, [2] set by the flow assembly
    i64 co2m_flumu = 0;               // 1 when CO2 is a flow component
    Arr<double> reactco2, reacth2o;   // reaction sources per element (kg/s)
    Arr<double> reacth2o_step;        // reacth2o as the transfer left it, before the step's chemistry
    Arr<double> dhreactsum;           // reaction heat per element
    Arr<double> dissolved_solid;      // mass fraction of the chemistry's dissolved solids per element
    std::vector<char> carbonate;      // per primary species (from 1): 1 for a carbonate species

    // flow state seen by the chemistry (flow-to-chemistry transfer)
    Arr<double> solute6, solute7;     // liquid and gas saturation at the previous reactive step
    Arr<double> solute8, solute9;     // liquid saturation, and 1 - S_l
    Arr2<double> wdensity;            // (n, 1) liquid density kg/L, (n, 2) its previous value
    i64 transfer_calls = 0;

    // reactive step
    std::array<i64, 3> steady{};      // [1] flow not solved, [2] chemical steady state
    Arr2<double> phisat, phisatold;   // (n, 1) phi S_l, (n, 2) phi S_g; of the step and the previous step
    Arr2<double> tortmp;              // (n, 1) liquid, (n, 2) gas tortuosity
    Arr<double> electcond;            // electrical conductivity of the pore water
    Arr<double> aqdiffus_block;       // block diffusion coefficient (m2/s)
    Arr2<double> aqdiffus_species;    // (i, n) species diffusion coefficients, species fastest
    Arr2<double> deff;                // (i, n) effective diffusion coefficients of the matrix assembly
    Arr<i64> ll1, ll2;                // saved triplets of the advection matrix
    Arr<double> ll3;
    i64 nz_saved = 0;
    Arr<double> gasfac;               // P M / rho (bar L/mol)
    Arr<double> xw;                   // mass fraction of water in the liquid
    Arr<double> dtv;                  // DELTEX / V (V = 1000 when 0)
    Arr<i64> resolve;                 // 1 while the block's chemistry is to be solved in the step
    Arr2<double> esrc;                // (n, i) equilibrium, gas and surface sources
    Arr3<double> exch_step;           // (n, site, x) exchanged amounts at the start of the step
    Arr2<double> surf_step;           // (n, j) surface-complex concentrations at the start of the step
    Arr2<double> grain_step;          // (n, m) kinetic minerals' grain counts at the start of the step
    Arr2<double> gasarr;              // (n, j) moles of gas per kg of water
    Arr2<double> prevtot;             // (n, i) totals seen by the last steady-state test
    Arr<i64> itcount;                 // per-block chemistry iterations of the last pass
    Arr<double> oldtemp;              // temperature of the previous step (deg C)
    Arr2<double> reactchem;           // (n, 2) reaction accumulators
    Arr2<double> trangas1;            // (n, j) partial pressures at the start of the step
    Arr2<double> trangas5;            // (n, j) gas exchange of the step
    Arr2<double> gascons1;            // (n, j) gas concentrations at the start of the step
    Arr3<double> minkin4;             // (n, m, 1) rate of kinetic mineral m, (n, m, 2) its reactive surface area
    Arr2<double> minchg, prevrate;    // (n, g) mineral change of the step and previous rate, steady-state test
    Arr2<double> disrate;             // (n, g) mineral change accumulated at steady state
    std::array<i64, 3> bmno{};        // [1] block, [2] mineral that set the time to quasi-steady state
    double timestea = 0.0;            // time to quasi-steady state (s)

    // gas-species transport
    Arr<double> trangas2;             // start-of-step partial pressure of the gas being transported
    Arr<double> trangas4;             // right-hand side of the gas being transported
    Arr2<double> gasinj;              // (s, j) moles of gas j injected at source s in the step
    Arr2<double> ut_sink;             // (s, i) transported total of component i at the element of source s
    // carbon the CO2 exchange of the step gave each block's totals (mol per
    // litre of liquid, in units of the CO2(g) reaction; < 0 taken): the
    // flow's CO2 handed to the chemistry, for the mass balance
    Arr<double> co2_handed;
    // the connections' share of the transport system, for what crosses into
    // blocks outside the balance: (c, 1) and (c, 2) the advective weights of
    // the first and the second element times the flux (m3/s), and the
    // diffusive conductance of the component being transported (m3/s)
    Arr2<double> conn_adv;
    Arr<double> conn_diff;
    // (i, 1) moles of component i the transport of the step carried from
    // boundary blocks into the blocks of the balance, (i, 2) the moles it
    // carried out of them into boundary blocks
    Arr2<double> aq_boundary;

    // dry-out: (n, 1) 1 when the block is treated as dry in this step;
    // (n, 1 + i) residue of component i collected in this step, mol/L medium
    BlockTable<double> dryout;
    i64 dry_min_calls = 0;

    // membrane option
    Arr<double> aterm;                // activity term of water per block
    Arr<double> h2o_cumul, h2o_cumul0;  // kg of water gained since the start, and its start-of-step copy
    Arr<double> h2o_flux;             // water flux of the step per block (kg/s)
    double permeate_total = 0.0, permeate_lday = 0.0;   // water into permeate blocks, kg/s and L/day
    double membrane_cw0 = 0.0;        // reference water concentration of the osmotic terms
    // One block's chemistry, plugged in by the chemistry: returns the solver's
    // Newton iterations and sets `failed` when the solve did not converge.
    // Called from the parallel loop, once per block that holds enough liquid.
    std::function<i64(Run&, i64 n, bool& failed)> block_chemistry;
    std::shared_ptr<ChemWorkspaces> chem_ws;   // per-thread workspaces of the chemistry loop, kept for the run
    // The chemical set-up of the run (reads chemical.inp and fills the chemical
    // system and the per-block state), called once by the time loop.
    std::function<void(Run&)> chemical_init;
    i64 clay_swell1 = 0;              // 1 when a rock type is named SWELL or swell
    i64 couple_calls = 0;
    i64 chem_failures = 0;            // failure tally of the current pass
    i64 blocks_solved = 0, newton_total = 0;
    double avg_iter = 0.0;
    std::string work_name = "NoMax";
    double conv_measure = 0.0;        // largest relative change of the last pass

    // the transport system: triplets (+1 spare word), right-hand side and
    // solution, and the solvers' work arrays. Kept apart from the flow's
    // Jacobian so that the flow's arrays and solver state are never disturbed.
    Arr<i64> tl1, tl2;
    Arr<double> tl3, tp4, tl4;
    Arr<double> tlub1;
    Arr<i64> tl7;
    i64 tnz = 0;

    // transport solver interface: its own copy of the preprocessing options
    // (characters 3-4 OPROCS, 5-6 ZPROCS), so that a change forced here never
    // touches the flow solver's settings
    std::string tr_solvr3;
    i64 lineqc_calls = 0;
    i64 lineqc_izero0 = 0;
    i64 solve_failures = 0;           // transport solves that failed in the current step
};

}  // namespace kx::coupling
