/*
 * Adds one line of time-step and iteration figures to the iteration file for each call. The first
 * call, or one at step 0, first writes the column legend and may leave a pointer to this file in
 * the run log. After the line is written, the caller's maximum iteration count is cleared.
 */
#include "chem_output/write_iter.hpp"

#include "common/fixed_format.hpp"

namespace kx::chem_output {

void write_iter(Run& r, RecordFile& f, i64 kcyc, double time, i64& mxitch, double avitch, const std::string& id) {
    using namespace kx::fmt;
    const bool first = r.vers.call("WRITE_ITER", "WRITE_ITER  2.1   17 September 2013", "Write iteration information") == 1;
    // The version call returns its call count, so 1 marks the first use in this run.
    if (first || kcyc == 0) {
        f.write("                   KALVENTRIX V4.13omp EOS " + I(r.drv.eos_indicator, 2));
        f.write("");
        f.write("          ---- Modelling Progress and Iteration Messages ----");
        f.write("");
        f.write(" Description of column-headers and variables:");
        for (const char* l : {"  TIMESTEP = Total number of timesteps", "  TIME     = Total simulation time (seconds and years)",
                              "  ITFLO    = Iterations to solve flow", "  ITSQ     = Sequential transport-chemistry iterations",
                              "  MXITCH   = Maximum iterations to solve chemistry",
                              "  AVITCH   = Average iterations to solve chemistry",
                              "  Dt(s)    = Current time step (seconds)", "  Dt-LIMIT = Criterion limiting timestep",
                              "  MXITCH-ID = Grid block: maximum chemical iterations"})
            f.write(std::string(" ") + l);
        f.write("");
        f.write(" TIMESTEP     TIME(s)       TIME(y)  ITFLO ITSQ MXITCH AVITCH    Dt(s)      Dt-LIMIT     MXITCH-ID");
        f.write(" " + std::string(100, '-'));
        const i64 mopr1 = r.drv.mop_react.mopr[1];
        if (mopr1 != 1 && mopr1 != 2) {
            // Runs with chemistry point the run log at the iteration record.
            RecordFile& log = r.files.get("runlog.out");
            if (!log.is_open()) {
                log.open();
                // Reads through to the end so that the lines below are appended to what the log
                // already holds.
                for (std::string skip; log.read(skip);) {
                }
            }
            log.write("");
            log.write("  ...running...");
            log.write("     see output file: " + A(r.chin.iter_file(), 20) + " for time and time step information");
            log.write("");
        }
    }
    // The fields must stay in step with the widths of the heading above; the time appears twice,
    // in seconds and in years of 3.15569e7 s.
    f.write(" " + I(kcyc, 8) + " " + ES(time, 13, 6) + " " + ES(time / 3.15569e7, 13, 6) + I(r.flw.iteration[1], 4) +
            I(r.flw.iteration[2], 4) + I(mxitch, 6) + F(avitch, 9, 3) + " " + ES(r.drv.dtdm.deltex, 12, 5) + "  " +
            A(r.flw.dtlim, 16) + "  " + A(id, 5));
    // mxitch is a reference to the caller's counter: without the reset, an earlier maximum would
    // carry over into later records. The caller's average and block id are left as they are.
    mxitch = 0;
}

}  // namespace kx::chem_output
