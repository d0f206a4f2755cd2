/*
 * Marches the flow solution in time: cycit prepares copies of the initial state, then repeats
 * pre-step work, a Newton solution, the reactive coupling if any, and output until an end
 * condition holds. Within a step, newton_step assembles residuals, tests them, solves and
 * re-evaluates the fluid properties, and after a failure it restores the old state and tries a
 * smaller step. Control passes through shared flags: konit.kon is 1 while iterating and 2 once
 * converged, a nonzero konit.fail reports a failed part, and stop_after_step ends the run at the
 * head of the next step. Too many reductions end it by an exception.
 */
#include "flow/cycit.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "chem_input/db_common.hpp"
#include "chem_output/step_output.hpp"
#include "chem_output/write_iter.hpp"
#include "common/fixed_format.hpp"
#include "common/messages.hpp"
#include "common/parallel.hpp"
#include "driver/rfile.hpp"
#include "flow/cycit_parts.hpp"
#include "flow/cycit_react.hpp"
#include "flow/multi.hpp"
#include "fluid/eos.hpp"
#include "fluid/eos_storage.hpp"
#include "fluid/eos_needs.hpp"
#include "solvers/sinsub.hpp"

namespace kx::flow {

namespace {

using fmt::ES;
using fmt::F;
using fmt::I;

void lst(Run& r, const std::string& s) { r.out().write(s); }

RecordFile& iterfile(Run& r) { return iteration_file(r); }

void iter_record(Run& r) {
    i64 mx = 0;
    chem_output::write_iter(r, iterfile(r), r.drv.cyc.kcyc, r.drv.cyc.sumtim, mx, 0.0, "     ");
}

}  // namespace

// Observation lines of the wdata elements.
void observation_lines(Run& r) {
    // Entry 201 is the count, entries 1 to 200 the element indices; with no observation elements
    // GASOBS.DAT is not touched here.
    const i64 nobs = r.drv.steprk2[201];
    if (nobs <= 0) return;
    RecordFile& f = r.files.get("GASOBS.DAT");
    if (!f.is_open()) f.open();
    const auto& nn = r.drv.nn;
    for (i64 k = 1; k <= nobs; ++k) {
        const i64 n = r.drv.steprk2[static_cast<std::size_t>(k)];
        // An entry that does not point into the mesh gives no line, and the others are still
        // written.
        if (n <= 0 || n > nn.nel) continue;
        const double sg = r.fl.phase(n, 1, 1, 1, nn.phase_words);
        const double sl = 1.0 - sg;
        const double T = r.fl.sec(n, 1, nn.nsec - 1);
        const double P = r.drv.p1((n - 1) * nn.nk1 + 1);
        double psat = 0.0;
        fluid::sat(r, T, psat);
        // While any liquid remains, the vapour is taken to be at saturation, so the relative
        // humidity printed below comes out as 1.
        double ph2o = psat;
        if (sl == 0.0) {
            // Dry gas: the partial pressure of the vapour it holds, from its mole fraction.
            const double xw = r.fl.phase(n, 1, 1, nn.nb + 1, nn.phase_words);
            const double xc = nn.nk >= 3 ? r.fl.phase(n, 1, 1, nn.nb + 3, nn.phase_words) : 0.0;
            const double mw = xw / r.fl.gaslaw[2], mc = xc / r.fl.gaslaw[3];
            // A gas holding neither component would divide by zero, so its vapour pressure is set
            // to 0.
            ph2o = mw + mc > 0.0 ? P * mw / (mw + mc) : 0.0;
        }
        r.flw.obs_pcap = r.fl.phase(n, nn.neq + 1, nn.nph, 6, nn.phase_words);
        // The time is printed in years of 31556900 seconds, so 3.15569e8 s appears as 10.
        f.write(fmt::A(r.drv.e1(n), 5) + " " + ES(r.drv.cyc.sumtim / 31556900.0, 14, 6) + " " + ES(P, 12, 5) + " " +
                ES(sg, 12, 5) + " " + ES(T, 12, 5) + " " + ES(ph2o / psat, 12, 5) + " " + ES(r.flw.obs_pcap, 12, 5) +
                " " + ES(ph2o, 12, 5));
    }
}

namespace {

// Writes one block for the current time with a line for each connection whose c7 is 5; the others
// are passed over.
void wellbore_table(Run& r) {
    RecordFile& f = r.files.get("wellbore.out");
    f.write(" " + fmt::A("Time(sec)= ", 11) + " " + ES(r.drv.cyc.sumtim, 14, 7));
    f.write(fmt::A(" ELEM1 ELEM2   Reynolds#   Friction    Perm_N1     Perm_N2", 58));
    for (i64 i = 1; i <= r.drv.nn.ncon; ++i) {
        if (r.drv.c7(i) != 5) continue;
        const i64 n1 = r.drv.c1(i), n2 = r.drv.c2(i);
        auto kwb = [&](i64 n) { return n > 0 ? r.drv.permwbore7(n) : 0.0; };
        // The two arrays can be shorter than the connection list, and a connection beyond their
        // end prints as zero.
        const double re = r.flw.reynolds.size() >= i ? r.flw.reynolds(i) : 0.0;
        const double fr = r.flw.friction.size() >= i ? r.flw.friction(i) : 0.0;
        f.write(" " + fmt::A(r.drv.c9(i), 5) + " " + fmt::A(r.drv.c10(i), 5) + " " + ES(re, 11, 4) + " " +
                ES(fr, 11, 4) + " " + ES(kwb(n1), 11, 4) + " " + ES(kwb(n2), 11, 4));
    }
}

// The run ends on the end time; a start time already past it (from the flow input's
// TSTART) ends the run too, instead of stepping on without end.
bool end_time_reached(double sumtim, double timax) {
    // An end time of 0 means no limit. With timax = 1e6 a run starting at 2e6 ends at once, while
    // a negative timax is met only by exact equality.
    return std::fabs(timax) > 0.0 && (sumtim == timax || (timax > 0.0 && sumtim > timax));
}

// Called from passes that have not converged, this asks early for a printout at the end time or at
// the last allowed step. A print interval of 9999 turns off the last-step rule.
void print_decision_late(Run& r) {
    const auto& d = r.drv;
    if (d.cyc.sumtim == d.dfm.timax || (d.cyc.kcyc == d.dtdmn.mcyc && d.dtdmn.mcypr != 9999)) r.flw.printc = 1;
}

// The elements that the failed step held at a bound of the property
// correlations, with the porosity and permeability that led there; to the
// listing and the screen. At most kLimitLines elements are named.
void limit_report(Run& r) {
    constexpr i64 kLimitLines = 10;
    const auto& lim = r.fl.at_limit;
    const auto& d = r.drv;
    i64 found = 0;
    auto both = [&](const std::string& l) {
        lst(r, l);
        r.say(l);
    };
    // The limit array may be shorter than the mesh, so the loop stops at the smaller of the two.
    for (i64 n = 1; n <= std::min(lim.size(), d.nn.nel); ++n) {
        const i64 code = lim(n);
        if (code == fluid::LIMIT_NONE) continue;
        // Counting goes on after the tenth element so that the closing line can give the rest: 14
        // held elements give 10 named and 4 more.
        if (++found > kLimitLines) continue;
        const bool pressure = code == fluid::LIMIT_P_HIGH || code == fluid::LIMIT_P_LOW;
        const bool high = code == fluid::LIMIT_P_HIGH || code == fluid::LIMIT_T_HIGH;
        // The last branch serves the upper temperature limit, which is a value of the run and not
        // a constant like the other three.
        const double bound = code == fluid::LIMIT_P_HIGH  ? fluid::P_HIGHEST
                             : code == fluid::LIMIT_P_LOW ? fluid::P_LOWEST
                             : code == fluid::LIMIT_T_LOW ? fluid::T_LOWEST
                                                          : r.fl.maxtvalue;
        const std::string unit = pressure ? " PA" : " DEG-C";
        both(" ELEMENT *" + fmt::A(d.e1(n), 5) + "* IS HELD AT THE " + (high ? "UPPER " : "LOWER ") +
             (pressure ? "PRESSURE" : "TEMPERATURE") + " LIMIT OF THE PROPERTY CORRELATIONS," + ES(bound, 13, 5) + unit +
             " (THE ITERATION ASKED FOR" + ES(r.fl.limit_asked(n), 13, 5) + unit + ")");
        // Falls back to the current porosity when the copy made at set-up does not reach this
        // element.
        const double phi0 = r.flw.phirct.dim1() >= n ? r.flw.phirct(n, 2) : d.e4(n);
        std::string k = "      POROSITY" + ES(d.e4(n), 13, 5) + " (INITIAL" + ES(phi0, 13, 5) + ")   PERMEABILITY";
        std::string k0;
        for (i64 j = 1; j <= 3; ++j) {
            // Set 1 is the permeability in use; set 3 is the copy that cycit takes during set-up.
            k += ES(d.perm(j, n, 1), 13, 5);
            k0 += ES(d.perm(j, n, 3), 13, 5);
        }
        both(k + " M^2 (INITIAL" + k0 + ")");
    }
    if (found > kLimitLines)
        both(" AND " + std::to_string(found - kLimitLines) + " MORE ELEMENTS HELD AT A LIMIT OF THE PROPERTY CORRELATIONS");
}

// Does not return: the exception leaves cycit before its end-of-run section, so the restart files,
// the iteration record and the heat-loss table are written here. The limits are reported first,
// while they still describe the failed step.
void nonconvergence_stop(Run& r, double delt_old) {
    lst(r, "");
    lst(r, "");
    lst(r, " NO CONVERGENCE AFTER 25 REDUCTIONS OF TIME STEP SIZE");
    lst(r, " LAST TIME STEP WAS " + ES(delt_old, 13, 6) + " SECONDS ");
    limit_report(r);
    lst(r, "");
    lst(r, "");
    lst(r, " !!!!!!!!!! STOP EXECUTION !!!!!!!!!!");
    out(r);
    driver::wrifi(r);
    chemical_restart(r);
    iter_record(r);
    if (r.drv.svz.mop[15] > 0) write_heatloss_table(r);
    // the secondary parameters of the last converged state, which the
    // chemistry's snapshot at the stop reads, in place of the failed iterate's
    r.drv.cyc.iter = 0;
    // With iter at 0 and this flag at 1, eos goes back to the last converged state, the same call
    // that newton_step makes before a retry.
    r.flw.fail = 1;
    fluid::eos(r);
    r.flw.fail = 0;
    r.flw.konit.fail = 0;
    throw RunStop("Stopping in main due to flow nonconvergence", 2, false);
}

// Steps of a reactive run that had to be reduced one after the other without
// growing, after which the run counts as collapsed.
constexpr i64 kCollapseSteps = 100;

// A reactive run whose time step collapsed stops after the current step
// through the normal end of the run (restart files, exit status 2); the
// listing gets the reason, the terminal and the run log one line.
void collapse_stop(Run& r, const std::string& line1, const std::string& line2, const std::string& short_text) {
    lst(r, "");
    lst(r, line1);
    lst(r, line2);
    // The flag does not interrupt the step in progress. newton_step carries on with it, and cycit
    // leaves its loop when it next tests the flag.
    r.flw.stop_after_step = true;
    const std::string s = "  Time step collapse at time (s) = " + ES(r.drv.cyc.sumtim, 11, 4) + ": " + short_text +
                          "; the run stops after this step (see flow.out)";
    r.say(s);
    chem_input::runlog(r).write("");
    chem_input::runlog(r).write(s);
}

// After a converged step of a reactive run: the counts of the collapse rules,
// and the stop when steps keep being reduced without growing.
void count_collapse(Run& r, bool first_pass_met) {
    auto& d = r.drv;
    auto& f = r.flw;
    // Counts steps in a row whose first pass met the tolerance; one that did not sets it back to
    // 0. The failure path of newton_step acts on a count of 2 or more.
    f.n_first_pass_steps = first_pass_met ? f.n_first_pass_steps + 1 : 0;
    const double dt = d.dtdm.deltex;
    // A chain goes on while steps need reductions and stay at or below the size that began it,
    // within a relative 1e-9 for rounding. After a start at 100, steps of 80 and then 90 bring the
    // count to 3; a reduced step of 120 starts a new chain at 1, and a step without reductions
    // gives 0.
    if (f.n_reductions > 0 && f.n_cut_steps > 0 && dt <= f.cut_window_dt * (1.0 + 1e-9)) {
        ++f.n_cut_steps;
    } else {
        f.n_cut_steps = f.n_reductions > 0 ? 1 : 0;
        f.cut_window_dt = dt;
    }
    // Testing the flag as well keeps the message from being repeated once a stop has been asked
    // for.
    if (f.n_cut_steps >= kCollapseSteps && !f.stop_after_step)
        collapse_stop(r,
                      " +++++++++ TIME STEP COLLAPSE: " + I(kCollapseSteps, 5) +
                          " CONSECUTIVE TIME STEPS HAD TO BE REDUCED, THE LAST ONE #" + I(d.cyc.kcyc, 7) +
                          " TO DT = " + ES(dt, 13, 6) + " SECONDS",
                      "           WRITE OUT CURRENT DATA, THEN STOP EXECUTION",
                      std::to_string(kCollapseSteps) + " consecutive steps had to be reduced, the last to DT = " +
                          ES(dt, 11, 4) + " s");
}

// Step line of element m (the ELST element, else the element of the largest residual).
std::string element_state(Run& r, i64 m) {
    const auto& nn = r.drv.nn;
    // The offset lies before the element's first value: with nk1 = 4, element 3 starts after 8
    // values. The increments printed are those gathered since the first pass of the step, where p2
    // is cleared.
    const i64 o = (m - 1) * nn.nk1;
    return " DX1= " + ES(r.flw.p2(o + 1), 12, 5) + " DX2= " + ES(r.flw.p2(o + 2), 12, 5) + " T = " +
           F(r.fl.sec(m, 1, nn.nsec - 1), 9, 3);
}

// One time step by Newton iteration, with step reduction; returns when converged.
// A repeat (the reactive step rejected the converged step) re-enters the
// iteration loop with the same step size, without the step (re)start.
void newton_step(Run& r, bool repeat = false) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    // Kept separately because repeat is cleared below, while the collapse count still has to know
    // that this step was already counted.
    const bool is_repeat = repeat;
    // Each turn tries one step size. The loop is left by the return after convergence or by the
    // exception of nonconvergence_stop.
    for (;;) {  // step (re)start
        d.cyc.iter = 0;
        f.iteration[1] = 0;
        f.konit.kon = 1;
        if (!repeat) {
            // Cleared for each new step size, since a shortened step need not end on the print
            // time that the longer one was aimed at.
            d.tim.at_print = 0;
            f.printc = 0;
            if (d.tim.n_print != 0) tstept(r);
            // No step passes the end time: the first one, one after a restart near the end,
            // one raised to the smallest step or to a print time beyond it, is cut to land on it.
            if (d.dfm.timax > d.cyc.sumtim) f.konit.deln = std::min(f.konit.deln, d.dfm.timax - d.cyc.sumtim);
            d.dtdm.deltex = f.konit.deln;
            if (f.react_status != 2) f.react_status = 1;
        }
        // From here on a failure is treated like that of an ordinary step, so a retry with a
        // reduced size goes through the full restart above.
        repeat = false;
        bool failed = false;
        bool first_pass_met = false;   // the first pass met the tolerance
        while (f.konit.kon == 1) {
            // The increments belong to the whole step and grow over its passes, so they are
            // cleared on the first pass only.
            if (d.cyc.iter == 0) f.p2.fill(0.0);
            ++d.cyc.iter;
            // The total over all steps stops at 9999999 instead of growing further.
            if (d.cyc.iterc < 9999999) ++d.cyc.iterc;
            ++f.iteration[1];
            d.dtdm.fordex = d.dtdm.for_ * d.dtdm.deltex;
            // The fixed states are set for the end of the step, and before multi, so that the
            // residuals are assembled with them.
            driver::fixed_states(r, d.cyc.sumtim + d.dtdm.deltex);
            multi(r);
            if (f.konit.fail == 3) {
                failed = true;
                break;
            }
            if (d.cyc.iter == 1) first_pass_met = d.contst.rerm <= d.contst.re1;
            // Meeting the tolerance on the first pass is enough if MOPR(4) is 1 or react_status is
            // 0. Otherwise a second pass is made even when the first residual is already small.
            const bool conv = d.contst.rerm <= d.contst.re1 &&
                              (d.mop_react.mopr[4] == 1 || f.react_status == 0 || d.cyc.iter >= 2);
            if (!conv) {
                // The element of the largest residual can be 0 when none was recorded; element 1
                // then stands in so that the lookups below stay in range.
                const i64 ner = std::max<i64>(1, d.contst.nerm);
                if (d.svz.mop[1] != 0)
                    lst(r, " ...ITERATING... AT [" + I(d.cyc.kcyc, 7) + "," + I(d.cyc.iter, 3) + "] --- DELTEX = " +
                               ES(d.dtdm.deltex, 13, 6) + "   MAX. RES. = " + ES(d.contst.rerm, 13, 6) +
                               "  AT ELEMENT " + fmt::A(d.e1(ner), 5) + "  EQUATION " + I(d.contst.kerm, 3));
                if (d.svz.mop[1] >= 2) {
                    const i64 m = d.ste1 != 0 ? d.ste1 : ner;
                    lst(r, std::string(31, ' ') + "     AT *" + fmt::A(d.e1(m), 5) + "* ..." + element_state(r, m).substr(0) +
                               " P = " + F(d.p1((m - 1) * nn.nk1 + 1), 9, 0) + " S = " +
                               ES(r.fl.sec(m, 1, 1), 13, 6));
                }
                print_decision_late(r);
                // The test comes after the convergence check, so with a limit of 8 the solver runs
                // in passes 1 to 8 and pass 9 only checks their result before giving up.
                if (d.cyc.iter > d.svz.noite) {
                    failed = true;
                    break;
                }
                // The solver supplies new increments and eos then evaluates the properties the
                // next assembly needs. Either can fail, and the step is then abandoned.
                solvers::lineq(r);
                if (f.konit.fail != 0) {
                    failed = true;
                    break;
                }
                fluid::eos(r);
                if (f.konit.fail != 0) {
                    failed = true;
                    break;
                }
                continue;
            }
            f.iteration[1] = d.cyc.iter;
            // Ends the pass loop once the closing work below is done.
            f.konit.kon = 2;
            if (d.svz.mop[15] > 0) qloss(r);
            // A reactive step has its own closing routine, as reactive_coupling may still ask for
            // the step to be repeated.
            if (reactive(r))
                reactive_close(r);
            else
                conver(r);
            // Counts consecutive steps that converge on their first pass. The failure path below
            // reads the same count to recognise a collapse.
            if (d.cyc.iter == 1) {
                if (++f.n_iter1_steps >= 10000000) {
                    lst(r, " +++++++++ FOR 10000000 CONSECUTIVE TIME STEPS HAVE CONVERGENCE ON ITER = 1");
                    lst(r, "           WRITE OUT CURRENT DATA, THEN STOP EXECUTION");
                    f.stop_after_step = true;
                }
            } else {
                f.n_iter1_steps = 0;
            }
            // A repeat of a step is left out, otherwise one time step would count twice towards
            // the collapse.
            if (reactive(r) && !is_repeat) count_collapse(r, first_pass_met);
            if (d.mop_react.mopr[5] == 0) {
                const i64 m = d.ste1 != 0 ? d.ste1 : std::max<i64>(1, d.contst.nerm);
                lst(r, " " + fmt::A(d.e1(m), 5) + "(" + I(d.cyc.kcyc, 6) + "," + I(d.cyc.iter, 3) + ")" + " ST = " +
                           ES(d.cyc.sumtim, 12, 5) + " DT = " + ES(d.dtdm.deltex, 12, 5) + element_state(r, m) +
                           " P = " + ES(d.p1((m - 1) * nn.nk1 + 1), 12, 5) + " S = " + ES(r.fl.sec(m, 1, 1), 12, 5));
            }
            // converged-step actions
            observation_lines(r);
            if (d.fgt1.nfoft_found > 0 || d.fgt1.ngoft_found != 0 || d.fgt3.ncoft_found != 0) fgtab(r);
            // With an interval of 50 the balance is printed at steps 50, 100 and so on. Zero is
            // excluded before the remainder is taken, and 9999 turns the interval off.
            if ((d.dtdmn.mcypr != 9999 && d.dtdmn.mcypr != 0 && d.cyc.kcyc % d.dtdmn.mcypr == 0) ||
                d.tim.at_print == 1 || f.stop_after_step || d.cyc.sumtim == d.dfm.timax ||
                (d.cyc.kcyc == d.dtdmn.mcyc && d.dtdmn.mcypr != 9999))
                f.printc = 1;
            if (f.printc == 1) balla(r);
        }
        if (!failed) return;
        // failure path
        const double delt_old = d.dtdm.deltex;
        f.konit.fail = 0;
        // With a step of 100 and redlt = 4 the retry uses 25, or 30 if that is the smallest step
        // allowed. At the smallest step a retry keeps its size, and the limit on reductions below
        // ends the attempts.
        f.konit.deln = std::max(d.dtdm.deltex / d.dfm.redlt, d.tim.dt_min);
        if (f.n_iter1_steps >= 2 && d.svz.mop[16] != 0) {
            lst(r, "");
            lst(r, " +++++++++ CONVERGENCE FAILURE ON TIME STEP #" + I(d.cyc.kcyc, 7) + " WITH DT = " +
                       ES(delt_old, 13, 6) + " SECONDS, FOLLOWING TWO STEPS THAT CONVERGED ON ITER = 1");
            lst(r, "           STOP EXECUTION AFTER NEXT TIME STEP");
            f.stop_after_step = true;
        } else if (reactive(r) && f.n_first_pass_steps >= 2 && d.svz.mop[16] != 0 && !f.stop_after_step) {
            // the same collapse in a reactive run, whose steps converge on their
            // second pass: the two steps before met the tolerance on their first
            collapse_stop(r,
                          " +++++++++ CONVERGENCE FAILURE ON TIME STEP #" + I(d.cyc.kcyc, 7) + " WITH DT = " +
                              ES(delt_old, 13, 6) + " SECONDS, FOLLOWING TWO STEPS THAT MET THE TOLERANCE ON ITER = 1",
                          "           STOP EXECUTION AFTER NEXT TIME STEP",
                          "step #" + std::to_string(d.cyc.kcyc) + " failed at DT = " + ES(delt_old, 11, 4) +
                              " s after two steps whose first iteration converged");
        }
        if (d.mop_react.mopr[5] == 0)
            lst(r, "+++++++++ REDUCE TIME STEP AT " + I(d.cyc.kcyc, 7) + I(d.cyc.iter, 3) + " ++++++++++++++++" +
                       " NEW DELT = " + ES(f.konit.deln, 13, 6));
        // The count starts at 0 for each new time step and is kept across a reactive repeat.
        // Twenty-five reductions are tried; the next failure stops the run.
        if (++f.n_reductions > 25) nonconvergence_stop(r, delt_old);
        // Puts the properties back to the last converged state before the retry. Without this the
        // next assembly would start from the failed iterate.
        d.cyc.iter = 0;
        f.fail = 1;
        fluid::eos(r);
        f.fail = 0;
        f.konit.fail = 0;
    }
}

}  // namespace

void cycit(Run& r) {
    auto& d = r.drv;
    auto& f = r.flw;
    const auto& nn = d.nn;
    const i64 nel = nn.nel;
    // The version line and the heading of GASOBS.DAT are written on the first call only.
    if (++f.cycit_calls == 1) {
        r.vers.call("CYCIT", "CYCIT      1.0      21 December  2026", "EXECUTIVE ROUTINE FOR MARCHING IN TIME");
        if (d.steprk2[201] > 0) {
            RecordFile& g = r.files.get("GASOBS.DAT");
            if (!g.is_open()) g.open();
            g.write(" ELEM    TIME(YRS)    GAS PRES.     GAS SAT.    TEMPERATURE   REL. HUM.    CAP. PRES.    H2O PRES.");
        }
    }
    const i64 mopr1 = d.mop_react.mopr[1];

    // set-up
    f.kc = 0;
    f.fail = 0;
    d.cyc.sumtim = d.cyc.tstart;
    d.cyc.tstart_copy = d.cyc.tstart;
    f.konit.kon = 1;
    f.konit.deln = d.dtdm.delten;
    f.konit.fail = 0;
    d.cyc.iter = 0;
    d.ammis.ncall = d.ammis.w2 = d.ammis.w4 = 0;
    f.stop_after_step = false;
    f.react_status = 0;
    f.n_iter1_steps = 0;
    f.kcycsav = 0;
    // Must come before the copies below, which would otherwise hold the porosity and permeability
    // from before the modifiers.
    if (d.mop_react.mopr[15] > 0) driver::modify_poroperm(r);
    if (d.svz.mop[17] > 0) r.files.get("wellbore.out").open();
    f.dtlim = "    ---         ";
    if (mopr1 == 1 || mopr1 == 2) r.files.get("iterflow.out").open_new();

    // per-element copies, sized to the mesh
    d.thermcon_elem.resize(nel, 0.0);
    d.coefcprk_elem.resize(nel, 0.0);
    f.phirct.resize(nel, 2, 0.0);
    f.heattran.resize(nel, 2, 0.0);
    f.solute10.resize(nel, 0.0);
    f.phi_conv.resize(nel, 0.0);
    f.phi_dold.resize(nel, 0.0);
    f.gas_pv.resize(nel, 0.0);
    f.pcfactor.resize(nel, 1.0);
    f.rock_density1.resize(nel, 0.0);
    f.permsav.resize(4 * nel, 0.0);
    if (f.p2.size() < nel * nn.nk1) f.p2.resize(nel * nn.nk1, 0.0);
    if (d.e5.size() < nel) d.e5.resize(nel, 0.0);
    if (d.e6.size() < nel) d.e6.resize(nel, 0.0);
    for (i64 n = 1; n <= nel; ++n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        d.thermcon_elem(n) = d.solid.cwet[m];
        // A zero value is replaced by a tiny one, so that the copy never starts as an exact zero.
        d.coefcprk_elem(n) = d.solid.spht[m] == 0.0 ? 1e-40 : d.solid.spht[m];
        f.phirct(n, 1) = f.phirct(n, 2) = d.e4(n);
        for (i64 k = 1; k <= 3; ++k) {
            d.perm(k, n, 2) = d.perm(k, n, 3) = d.perm(k, n, 1);
            // The first nel places hold porosities and three permeabilities per element follow:
            // with nel = 10, direction 3 of element 2 is at 10 + 3 + 3 = 16.
            f.permsav(nel + 3 * (n - 1) + k) = d.perm(k, n, 1);
        }
        f.permsav(n) = d.e4(n);
        f.solute10(n) = d.e4(n);
        f.phi_conv(n) = d.e4(n);
        f.phi_dold(n) = d.e4(n);
        f.heattran(n, 1) = d.e6.size() >= n ? d.e6(n) : 0.0;
        f.heattran(n, 2) = f.heattran(n, 1) + 273.15;
    }
    f.transpor1 = nel;
    // MOP(14) = 1 updates the heat capacity, 2 the thermal conductivity and 3 both; the step loop
    // repeats the same choice before each solution.
    if (d.svz.mop[14] == 1 || d.svz.mop[14] == 3) rkheatcap(r);
    if (d.svz.mop[14] >= 2) rkthcond(r);
    fluid::eos(r);
    // Taken again after eos so that both columns, in degrees Celsius and in kelvin, match the
    // temperatures it leaves in e6.
    for (i64 n = 1; n <= nel; ++n) f.heattran(n, 2) = (f.heattran(n, 1) = d.e6(n)) + 273.15;
    balla(r);
    for (i64 n = 1; n <= nel; ++n) {
        const auto m = static_cast<std::size_t>(d.e2(n));
        // Changes kg per cubic metre to grams per cubic centimetre, so 2600 becomes 2.6. A result
        // that is not positive or lies above 100 is replaced by 2.65.
        double rd = d.solid.drok[m] / 1000.0;
        if (d.coefcprk_elem(n) == 0.0) d.coefcprk_elem(n) = d.solid.spht[m];
        if (d.thermcon_elem(n) == 0.0) d.thermcon_elem(n) = d.solid.cwet[m];
        if (rd <= 0.0 || rd > 100.0) rd = 2.65;
        f.rock_density1(n) = rd;
    }
    if (mopr1 != 2) reactive_setup(r);
    r.say("");
    r.say("   --> performing simulation");

    // step loop
    for (;;) {
        // The number goes up before the stop tests, so a stop found there leaves it one ahead of
        // the last step taken.
        ++d.cyc.kcyc;
        reactive_salt(r);
        // The previous-time terms take the porosity of the last converged state, the
        // one the accumulation of the new step starts from, so that mass is conserved.
        prestep_loop(r);
        if (mopr1 != 2) reactive_prestep(r);
        evaluate_dold(r);
        // This counts the steps of the present call from 0, while kcyc continues from whatever
        // number the run started with.
        ++f.kc;
        if (d.svz.mop[2] != 0) {
            lst(r, "");
            lst(r, " CYCIT ..........  KC =" + I(f.kc, 7) + "  KCYC =" + I(d.cyc.kcyc, 8) + "  DELT = " +
                       ES(f.konit.deln, 13, 6) + "  SUMTIM = " + ES(d.cyc.sumtim, 13, 6));
            lst(r, "");
        }
        if (f.stop_after_step) break;
        if (end_time_reached(d.cyc.sumtim, d.dfm.timax)) break;
        // With a limit of 10 the eleventh turn stops, after ten steps. A limit of 9999 or more is
        // no limit.
        if (f.kc > d.dtdmn.mcyc && d.dtdmn.mcyc < 9999) break;
        // The wall clock is looked at only between steps, so a long step can overrun the limit; 0
        // turns the test off.
        if (d.dtdmn.msec != 0 && wall_time() - d.dtdmn.wall_start > static_cast<double>(d.dtdmn.msec)) break;
        if (d.svz.mop[14] == 1 || d.svz.mop[14] == 3) rkheatcap(r);
        if (d.svz.mop[14] >= 2) rkthcond(r);
        f.n_reductions = 0;
        // Cleared for each step so that limit_report names only elements held at a bound during
        // the step that failed.
        r.fl.at_limit.fill(fluid::LIMIT_NONE);
        newton_step(r);
        // The coupling gets a way to solve the step again at the same size. When it returns true,
        // the loop ends before the output of this step.
        if (reactive(r) && reactive_coupling(r, [&] { newton_step(r, true); })) break;
        // end of the step
        if (f.printc == 1 || d.cyc.kcyc == 1) out(r);
        // A flow-only run records each of its first 99 steps, and after that only those at which
        // restart files are saved.
        if (!reactive(r) && d.cyc.kcyc < 100) iter_record(r);
        i64 period = 100;
        // Each unit of MOPR(14) multiplies the save interval by ten: 0 gives 100 steps and 2 gives
        // 10000. The bound stops the growth before the product can overflow.
        for (i64 k = 0; k < d.mop_react.mopr[14] && period < (i64{1} << 60) / 10; ++k) period *= 10;
        if (d.cyc.kcyc % period == 0) {
            // Remembers the step just saved, so that the end of the run can tell whether its last
            // step is already on file.
            f.kcycsav = d.cyc.kcyc;
            driver::wrifi(r);
            if (d.svz.mop[17] > 0) wellbore_table(r);
            if (!reactive(r)) iter_record(r);
            chemical_restart(r);
        }
    }
    // end of the run
    if (d.svz.mop[15] > 0) {
        lst(r, " WRITE COEFFICIENTS FOR SEMI-ANALYTICAL HEAT LOSS CALCULATION ONTO FILE *TABLE*");
        write_heatloss_table(r);
    }
    // Takes back the number given to a step that the stop tests prevented.
    --d.cyc.kcyc;
    // Saves the last step unless the loop already did. Ending after step 200 with an interval of
    // 100, both numbers are 200 and nothing is written twice.
    if (d.cyc.kcyc != f.kcycsav) {
        driver::wrifi(r);
        if (!reactive(r)) iter_record(r);
        chemical_restart(r);
    }
    if (reactive(r)) chem_output::final_output(r);
    iterfile(r).write("");
    if (mopr1 != 2) reactive_end(r);
    iterfile(r).write(fmt::A("  ...done! KALVENTRIX V4.13omp ", 32) + fmt::A("simulation finished", 20));
    iterfile(r).flush();
    if (d.svz.mop[17] > 0) r.files.get("wellbore.out").flush();
}

}  // namespace kx::flow
