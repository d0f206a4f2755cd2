#pragma once
#include <vector>
// Storage blocks of the time loop and the flow assembly that other
// subsystems read and write: step state, Newton increments, residuals,
// the Jacobian triplets and the per-connection results of the assembly.
#include <array>
#include <string>

#include "common/array.hpp"

namespace kx::flow {

struct Konit {
    i64 kon = 0;       // iteration status: 1 iterate, 2 converged
    double deln = 0.0; // proposed size of the next step
    double deln_open = 0.0;  // the same without the cut to the end time: the step a longer run takes next
    i64 fail = 0;      // failure flag: 0 good
};

struct Storage {
    Konit konit;
    i64 kc = 0;        // current time step (0 during set-up)
    i64 fail = 0;      // 1 while re-evaluating after a step reduction
    Arr<double> p2;    // Newton increments, NK1 words per element
    Arr<double> p4;    // residuals / right-hand side, NEQ words per active element (+1 spare)
    Arr<double> p5;    // previous-time accumulation terms
    Arr<i64> l1, l2;   // Jacobian triplets: rows, columns (+1 spare)
    Arr<double> l3;    // values (+1 spare)
    Arr<double> l4;    // solution vector
    Arr<double> pcfactor;  // capillary-pressure scaling factor per element
    Arr<double> c11;       // diffusive flow of water per connection
    i64 ammisc2 = 0;       // solver number of the transport systems
    i64 transpor1 = 0;     // grid blocks handled by the chemistry

    // results of the latest assembly
    Arr<double> c8;        // heat flow per connection
    Arr<double> compo;     // phase mass flows, (i-1) NPH + p
    Arr<double> solute1;   // Darcy velocities, (i-1) NPH + p
    Arr<double> porvel;    // pore velocities, (i-1) NPH + p
    Arr<double> fmoldif;   // diffusive flows (k, p, i)
    Arr<double> afactor, afactord;  // liquid area factors per connection
    Arr<double> afactorr;           // area factor per element
    Arr<double> conn_flows;         // flows of every connection's flow states, formed in parallel
    // For the parallel scatter of those flows: the connections of every active
    // element in ascending order, and the first off-diagonal triplet of every
    // connection (0 for a connection with no off-diagonal blocks); built once.
    std::vector<i64> inc_ptr, inc_conn, conn_nz0;
    Arr<double> reynolds, friction; // wellbore connections
    i64 upstream_switch = 0;        // MOP(11) mod 2, fixed at the first assembly
    i64 multi_calls = 0;
    i64 multi_flml_calls = 0;

    // sinks and sources
    Arr<double> g16;       // rate applied in the latest assembly
    Arr<double> g17;       // starting well flow of wellbore-table sources
    Arr2<double> g26;      // fractional flows of the produced fluid (phase, source)
    i64 qu_calls = 0;
    double dkm[12][13] = {};   // source-term matrix dkm(m, s): row m, state s
    Arr<double> g22, g23, g24, g25;  // gravity correction of layered wells
    // time loop
    Arr<double> solute10;      // porosity per block for the chemistry
    Arr<double> phi_conv;      // porosity of the last converged flow state, before the chemistry changes it
    Arr<double> phi_dold;      // the porosity the previous-time terms of this step hold their fluid with
    Arr<double> gas_pv;        // gas pressure times molar mass over density per block
    Arr2<double> heattran;     // block temperature: column 1 deg C, column 2 K
    Arr2<double> phirct;       // porosity: column 1 current, column 2 initial
    Arr<double> permsav;       // initial porosity, then the initial permeabilities
    Arr<double> rock_density1; // grain density in kg/dm3
    Arr<double> heatloss_hist; // heat-loss profile parameter per element
    i64 kcycsav = 0;
    i64 printc = 0;
    std::array<i64, 3> iteration{};   // [1] ITFLO, [2] ITSQ
    std::string dtlim = "    ---         ";
    i64 react_status = 0, n_iter1_steps = 0, n_reductions = 0;
    bool stop_after_step = false;
    // Reactive runs, whose steps always take a second Newton pass: consecutive
    // steps whose first pass already met the tolerance, and consecutive steps
    // that had to be reduced without growing past the first of them.
    i64 n_first_pass_steps = 0, n_cut_steps = 0;
    double cut_window_dt = 0.0;
    double obs_pcap = 0.0;
    double thyme_start = 0.0;
    i64 qloss_calls = 0, balla_calls = 0, conver_calls = 0, tstept_calls = 0, cycit_calls = 0;
    i64 qloss_mat = 0;
    double qloss_t0 = 0.0, qloss_d = 0.0;
    i64 out_calls = 0, outdf_calls = 0, fgtab_calls = 0, nogu = 0;
    i64 ttab_calls = 0, phas_calls = 0, phasd_calls = 0, phasf_calls = 0, gcor_calls = 0;
};

}  // namespace kx::flow
