#include "chem_output/step_output.hpp"

#include <string>

#include "chem_output/mass_balance.hpp"
#include "chem_output/write_iter.hpp"
#include "chem_output/write_plot.hpp"
#include "chem_output/write_time.hpp"
#include "coupling/storage.hpp"

namespace kx::chem_output {

void mass_balance_step(Run& r, i64 ncall, double deltex) {
    compute_mass(r, ncall, deltex);
    if (r.drv.mop_react.mopr[8] > 3 && r.flw.printc == 1) write_mass(r);
}

namespace {

bool plotted(const Run& r) { return !r.chin.aq_plot_file().empty(); }

void snapshot(Run& r) {
    write_plot(r);
    r.cho.plot_time = r.chin.kk1(6);
}

void series(Run& r) {
    write_time_series(r);
    r.cho.series_time = r.chin.kk1(6);
}

}  // namespace

void initial_output(Run& r) {
    // a run without the chemistry's control input names no plot files
    if (plotted(r)) snapshot(r);
    series(r);
}

void output_schedule(Run& r, coupling::CoupleArgs& a, double avg_iter) {
    const auto& d = r.drv;
    const bool print = r.flw.printc == 1;
    if (print && plotted(r)) snapshot(r);
    // An output frequency of 0 writes no periodic records: only the first 20
    // steps, the last step and the every-step option write then.
    const i64 freq = r.chin.wricon(1);
    const i64 kcyc = d.cyc.kcyc;
    const bool periodic = (freq != 0 && kcyc % freq == 0) || kcyc <= 20;
    // Without an end time (TIMAX = 0) there is no last step to mark.
    const bool last = d.dfm.timax != 0.0 && r.chin.kk1(6) >= d.dfm.timax;
    // the time series also at every print time and at the end time, so that
    // it covers the run whatever its frequency
    if (periodic || last || print) series(r);
    if (!(periodic || last || r.chin.wricon(8) == 1)) return;
    const std::string file = r.chin.iter_file();
    if (file.empty()) return;
    RecordFile& f = r.files.get(file);
    if (!f.is_open()) f.open();
    write_iter(r, f, kcyc, r.chin.kk1(6), a.mxitch, avg_iter, a.mxitch_id);
}

void final_output(Run& r) {
    const auto& cs = r.chs;
    if (cs.nblocks < r.drv.nn.nel || cs.chemgrid.t.width() <= 0 || r.chin.wricon.size() < 1) return;
    const double t = r.chin.kk1(6);
    if (plotted(r) && !(r.cho.plot_time == t)) snapshot(r);
    if (!(r.cho.series_time == t)) series(r);
}

}  // namespace kx::chem_output
