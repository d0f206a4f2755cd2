/*
 * Reports the unconverged results that a run has counted in r.cpl.unconverged, which other code
 * fills during the steps. The summary is first gathered as a list of lines, then sent line by line
 * to both the log and the screen, so the two texts agree. The test on chemistry solves also
 * decides how the closing line is worded.
 */
#include "coupling/unconverged.hpp"

#include <string>
#include <vector>

#include "chem_input/db_common.hpp"
#include "common/fixed_format.hpp"
#include "geochem/newtoneq.hpp"

namespace kx::coupling {

bool unconverged_results(const Run& r) { return r.cpl.unconverged.solves > 0; }

void unconverged_summary(Run& r, bool reached_end) {
    auto& u = r.cpl.unconverged;
    // The flag is set before any writing, so a second call stays silent.
    if (!u.any() || u.reported) return;
    u.reported = true;
    std::vector<std::string> l;
    l.push_back("");
    l.push_back("  Unconverged results kept by this run (see the warnings in runlog.out):");
    if (u.solves > 0) {
        l.push_back("  Chemistry did not converge in " + fmt::I(u.solves, 9) +
                    " block solves; each such block kept its state from before the solve.");
        // Block numbers start at 1; one outside the element list gives a blank name instead of an
        // invalid access.
        const std::string elem = u.block >= 1 && u.block <= r.drv.e1.size() ? r.drv.e1(u.block) : std::string();
        const geochem::FailureWords w = geochem::failure_words(u.type);
        l.push_back("  Largest error: node " + fmt::A(elem, 5) + " at time (s) = " + fmt::ES(u.time, 11, 4) + "  " +
                    w.what + fmt::A(u.name, 10) + w.label + fmt::ES(u.error, 10, 3));
    }
    if (u.limit_steps > 0) {
        l.push_back("  The sequential iteration accepted " + fmt::I(u.limit_steps, 9) +
                    " steps at its pass limit without converging.");
        l.push_back("  Largest last change = " + fmt::ES(u.limit_change, 10, 3) + "  Tolerance= " +
                    fmt::ES(u.limit_tol, 10, 3) + "  at time (s) = " + fmt::ES(u.limit_time, 11, 4) + " after " +
                    fmt::I(u.limit_passes, 4) + " passes");
    }
    // Steps accepted at the pass limit alone get the shorter closing line, as they do not change
    // the exit status.
    if (reached_end && unconverged_results(r))
        l.push_back("  Check results!  The run reached its end with unconverged results: exit status " +
                    std::to_string(kExitUnconverged) + ".");
    else
        l.push_back("  Check results!");
    RecordFile& log = chem_input::runlog(r);
    for (const auto& s : l) {
        log.write(s);
        r.say(s);
    }
}

}  // namespace kx::coupling
