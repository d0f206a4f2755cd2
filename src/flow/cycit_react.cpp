#include "flow/cycit_react.hpp"

#include <algorithm>
#include <string>

#include "chem_input/prt_names.hpp"
#include "chem_input/readsolu.hpp"
#include "chem_output/restart.hpp"
#include "chem_output/step_output.hpp"
#include "chem_output/waterchem.hpp"
#include "chem_output/write_iter.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "coupling/couple.hpp"
#include "coupling/het_vol_frac.hpp"
#include "coupling/reaction_source.hpp"
#include "coupling/state.hpp"
#include "coupling/step_control.hpp"
#include "coupling/transfer.hpp"
#include "coupling/unconverged.hpp"
#include "driver/rfile.hpp"
#include "flow/cycit_parts.hpp"
#include "fluid/eos.hpp"

namespace kx::flow {

namespace {

i64 ngas(const Run& r) { return r.chin.ichemcons.size() >= 4 ? r.chin.ichemcons.ngas() : 0; }

void lst(Run& r, const std::string& s) { r.out().write(s); }

}  // namespace

bool reactive(const Run& r) {
    const i64 m = r.drv.mop_react.mopr[1];
    return m != 1 && m != 2;
}

RecordFile& iteration_file(Run& r) {
    const std::string name = r.drv.mop_react.mopr[1] != 2 ? r.chin.iter_file() : std::string();
    RecordFile& f = r.files.get(name.empty() ? "iterflow.out" : name);
    if (!f.is_open()) f.open();
    return f;
}

void reactive_setup(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    auto& cp = r.cpl;
    const i64 mopr1 = d.mop_react.mopr[1];
    coupling::size_coupling(r, 0, 0);
    coupling::get_dravo_ht_variables(r);
    for (i64 n = 1; n <= d.nn.nel; ++n) {
        cp.solute6(n) = cp.solute8(n);
        cp.solute7(n) = cp.solute9(n);
    }
    r.chin.control2(3) = 0;
    chem_input::readsolu(r);
    // the reaction-source option holds from the first flow step: a run continued
    // from a restart applies the pending sources before its first reactive step
    cp.ico2[1] = r.chin.ico2.size() >= 1 ? r.chin.ico2(1) : 0;
    cp.args = coupling::CoupleArgs{};
    if (!cp.chemical_init)
        stop("MOPR(1) = " + std::to_string(mopr1) +
             " needs the chemical system of chemical.inp, which this build does not read yet");
    cp.chemical_init(r);
    if (d.mop_react.mopr[16] == 1 && d.cyc.kcyc == 0)
        coupling::get_het_vol_frac(r, r.chs.init_results.zone_kin_area, r.chs.init_results.zone_kin_radius);
    chem_input::get_prt_dat(r);
    f.iteration[1] = d.cyc.iter;
    if (d.cyc.kcyc == 0) {
        // the iteration counts of the water speciation
        auto& res = r.chs.init_results;
        chem_output::write_iter(r, iteration_file(r), d.cyc.kcyc, d.cyc.sumtim, res.water_iter_max2,
                                res.water_iter_mean, "InWat");
        res.water_iter_max = res.water_iter_max2 = 0;
        res.water_iter_mean = 0.0;
    }
    const char* text = nullptr;
    switch (mopr1) {
    case 1: text = "!! Run Flow: Skip transport and chemistry,"; f.dtlim = fmt::A("Flo_Delta_t", 16); break;
    case 3: text = "!! Run Flow & Transport: Skip chemistry,"; f.dtlim = fmt::A("Flo_Delta_t", 16); break;
    case 4: text = "!! Run Transport & Chemistry: Skip flow,"; f.dtlim = fmt::A("Chm_Delta_t", 16); break;
    case 5: text = "!! Run Transport: Skip flow and chemistry,"; f.dtlim = fmt::A("Transport", 16); break;
    default: break;
    }
    if (text) {
        r.say("");
        r.say("     " + std::string(text) + " MOPR(1) =" + fmt::I(mopr1, 3));
    }
}

void reactive_prestep(Run& r) {
    if (ngas(r) == 0) return;
    auto& f = r.flw;
    parallel_for(1, f.transpor1, kForkMinCheap, Schedule::static_,
                 [&](i64 n) { f.gas_pv(n) = coupling::gas_factor(r, n, true); });
}

void reactive_salt(Run& r) {
    const i64 ident = r.drv.eos_indicator;
    if (!reactive(r) || r.chin.tds_react1 < 1 || !(ident == 7 || ident == 12 || ident == 14)) return;
    // the step starts from the replaced salt: its previous-time terms are
    // formed after this, from the properties of the replaced state
    if (coupling::tds_from_react(r)) {
        r.flw.p2.fill(0.0);
        fluid::eos(r);
    }
}

void reactive_close(Run& r) {
    auto& s = r.cpl.before_update;
    const auto& d = r.drv;
    s.p1 = d.p1;
    s.e4 = d.e4;
    s.e5 = d.e5;
    s.e6 = d.e6;
    s.sumtim = d.cyc.sumtim;
    s.reactco2 = r.cpl.reactco2;
    s.reacth2o = r.cpl.reacth2o;
    s.dhreactsum = r.cpl.dhreactsum;
    s.valid = true;
    coupling::conver2(r);
    auto& pc = r.flw.phi_conv;
    for (i64 n = 1; n <= std::min(d.nn.nel, pc.size()); ++n) pc(n) = d.e4(n);
}

void restore_before_update(Run& r) {
    auto& s = r.cpl.before_update;
    auto& d = r.drv;
    if (s.valid) {
        d.p1 = s.p1;
        d.e4 = s.e4;
        d.e5 = s.e5;
        d.e6 = s.e6;
        d.cyc.sumtim = s.sumtim;
        // the repeated step applies the sources of the last accepted reactive
        // step, as its first try did; those of the rejected pass are replaced
        // by the next pass, whose sources act on the next step
        r.cpl.reactco2 = s.reactco2;
        r.cpl.reacth2o = s.reacth2o;
        r.cpl.dhreactsum = s.dhreactsum;
    }
    // the secondary parameters of the restored state
    r.flw.p2.fill(0.0);
    fluid::eos(r);
    d.cyc.iter = 0;
    r.cpl.args.mxitch_id = "NoCon";
}

void call_couple(Run& r) {
    auto& cp = r.cpl;
    if (r.drv.mop_react.mopr[1] == 0 || r.drv.mop_react.mopr[1] == 3) cp.steady[1] = cp.steady[2] = 0;
    cp.args.status = r.flw.react_status;
    coupling::couple(r, cp.args);
    r.flw.react_status = cp.args.status;
}

bool after_accept(Run& r) {
    auto& cp = r.cpl;
    coupling::conver3(r, cp.args.itmax_step);
    if (cp.steady[1] == 0 && r.drv.rcontrol != 0.0) coupling::max_delt(r);
    // The flow steady-state test does not apply to the water-NaCl-CO2 module.
    return cp.steady[1] == 1;
}

void freeze_flow(Run& r) {
    auto& cp = r.cpl;
    cp.steady[1] = 1;
    out(r);
    driver::wrifi(r);
    lst(r, "");
    lst(r, "     MOPR(1)=" + fmt::I(r.drv.mop_react.mopr[1], 2) + " Flow calcs are skipped");
    lst(r, "");
    cp.steady[2] = 0;
}

void transport_only_steps(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    auto& cp = r.cpl;
    // The run ends with KCYC one past the last step taken, as at the stop
    // tests of a flow step.
    for (;;) {
        cp.steady[2] = 0;
        ++f.kc;
        const double timax = d.dfm.timax;
        if ((timax != 0.0 && d.cyc.sumtim >= timax) || (timax != 0.0 && r.chin.kk1(6) >= timax) ||
            (f.kc > d.dtdmn.mcyc && d.dtdmn.mcyc < 9999)) {
            ++d.cyc.kcyc;
            break;
        }
        ++d.cyc.kcyc;
        if (d.dtdmn.msec != 0 && wall_time() - d.dtdmn.wall_start > static_cast<double>(d.dtdmn.msec)) break;
        d.cyc.iter = 0;
        f.printc = 0;
        f.iteration[1] = 0;
        d.tim.at_print = 0;
        if (d.tim.n_print != 0) coupling::tstept1(r);
        d.dtdm.deltex = std::max(f.konit.deln, d.tim.dt_min);
        coupling::conver1(r, cp.args.itmax_step);
        const i64 mcypr = d.dtdmn.mcypr;
        // SUMTIM >= TIMAX asks for output at the end time; without an end time
        // (TIMAX = 0) it would print every step.
        if ((mcypr != 0 && d.cyc.kcyc % mcypr == 0) || d.tim.at_print == 1 || (timax != 0.0 && d.cyc.sumtim >= timax) ||
            d.cyc.kcyc == d.dtdmn.mcyc)
            f.printc = 1;
        cp.args.status = 1;
        coupling::couple(r, cp.args);
        // On a frozen flow field there is no flow step to repeat: a rejected
        // pass is followed by the next pass on the same step.
        while (cp.args.status == 0) coupling::couple(r, cp.args);
        coupling::conver3(r, cp.args.itmax_step);
    }
}

void chemical_restart(Run& r) {
    if (reactive(r)) chem_output::write_restart(r);
}

void stop_output(Run& r) {
    if (reactive(r)) chem_output::final_output(r);
}

void reactive_end(Run& r) {
    const i64 mopr1 = r.drv.mop_react.mopr[1];
    coupling::unconverged_summary(r, !r.flw.stop_after_step);
    if (mopr1 == 0 || mopr1 == 4) {
        chem_output::waterchem(r);
        iteration_file(r).write(fmt::A("Total number of chemical iterations = ", 46) +
                                fmt::I(r.cpl.args.iter_total, 11));
        RecordFile& log = r.files.get("runlog.out");
        if (!log.is_open()) log.open();
        log.write(fmt::A("  ...done! KALVENTRIX V4.13omp ", 32) + fmt::A("simulation finished", 20));
        log.flush();
    }
}

}  // namespace kx::flow
