#include "chem_output/step_output.hpp"

#include <string>

#include "chem_output/write_iter.hpp"

namespace kx::chem_output {

void mass_balance_step(Run& r, i64 ncall, double deltex) {
    (void)r;
    (void)ncall;
    (void)deltex;
}

void output_schedule(Run& r, coupling::CoupleArgs& a, double avg_iter) {
    const auto& d = r.drv;
    // An output frequency of 0 writes no periodic records: only the first 20
    // steps, the last step and the every-step option write then.
    const i64 freq = r.chin.wricon(1);
    const i64 kcyc = d.cyc.kcyc;
    const bool periodic = (freq != 0 && kcyc % freq == 0) || kcyc <= 20;
    // Without an end time (TIMAX = 0) there is no last step to mark.
    const bool last = d.dfm.timax != 0.0 && r.chin.kk1(6) >= d.dfm.timax;
    if (!(periodic || last || r.chin.wricon(8) == 1)) return;
    const std::string file = r.chin.iter_file();
    if (file.empty()) return;
    RecordFile& f = r.files.get(file);
    if (!f.is_open()) f.open();
    write_iter(r, f, kcyc, r.chin.kk1(6), a.mxitch, avg_iter, a.mxitch_id);
}

}  // namespace kx::chem_output
