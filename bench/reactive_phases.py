#!/usr/bin/env python3
# Splits the wall time of one reactive run into its phases per time step, from
# a perf recording of the run (perf record -F 499 --call-graph fp on a build
# with frame pointers; `perf script -F tid,pid,time,ip,sym` on standard input).
# Only the main thread's samples are used: the phases follow one another on
# it, so the time from one of its samples to the next belongs to the phase of
# the first (a sleep at the end of a parallel loop stays in the loop's phase).
# A stack cut at the OpenMP runtime keeps the name of its parallel region
# (a chemistry, transport, property or assembly loop names its caller); a
# solver kernel's region belongs to the transport when it follows the reactive
# step's other work and to the flow otherwise; a stack with no name of ours
# takes the phase of the sample before it.
#   chem      the per-block chemistry loop
#   reactive  the rest of the reactive step: transport, its matrix and solves,
#             the per-block set-up loops, feedback, balances and output
#   flow      the rest of the time loop: properties, assembly, linear solves,
#             step closure, restart files
# Steps 2 to STEPS are taken together (the first carries the set-up of the
# time loop, the end the final restart and output files): from the flow that
# follows the first step's chemistry to the flow that follows the last
# chemistry loop. Prints the mean of each phase per step.
# Usage: perf script -i perf.data -F tid,pid,time,ip,sym | reactive_phases.py STEPS
import re
import sys

from perf_samples import main_thread

CHEM = re.compile(r"chemistry_loop|coupling::solve_block\b|geochem::newtoneq")
CLOSE = re.compile(r"kx::coupling::(conver[123]|max_delt|tstept1)\b")   # the step closure of the time loop
REACTIVE = re.compile(r"kx::coupling::|kx::chem_output::")
SETUP = re.compile(r"kx::chem_setup::|load_mesh|kx::driver::input")
FLOW = re.compile(r"kx::flow::|kx::fluid::")
SOLVER = re.compile(r"kx::solvers::")


def phase(frames, last):
    """The phase of one sample; `last` is the phase of the sample before it."""
    text = "\n".join(frames)
    if CHEM.search(text):
        return "chem"
    if CLOSE.search(text):
        return "flow"
    if REACTIVE.search(text):
        return "reactive"
    if SETUP.search(text):
        return "setup"
    if FLOW.search(text):
        return "flow"
    if SOLVER.search(text):
        # a solver kernel's parallel region, its caller cut off: the transport
        # solves come before the chemistry of a step, the flow's after it
        return "reactive" if last == "reactive" else "flow"
    return last


def main():
    nsteps = int(sys.argv[1])
    main_samples = main_thread(sys.stdin)
    if len(main_samples) < 2 or nsteps < 2:
        sys.exit("no samples of the main thread, or fewer than two steps")
    phases = []
    last = None
    for _, frames in main_samples:
        last = phase(frames, last)
        phases.append(last)
    # steps 2 to N: from the flow that follows the first step's chemistry (the
    # first chemistry after the first reactive work) to the flow that follows
    # the last chemistry loop (the final restart and output files are left out)
    first_reactive = phases.index("reactive")
    first_chem = phases.index("chem", first_reactive)
    start = phases.index("flow", first_chem)
    last_chem = len(phases) - 1 - phases[::-1].index("chem")
    end = phases.index("flow", last_chem)
    total = {"flow": 0.0, "reactive": 0.0, "chem": 0.0}
    for k in range(start, end):
        if phases[k] in total:
            total[phases[k]] += main_samples[k + 1][0] - main_samples[k][0]
    n = nsteps - 1
    print("%9s %9s %9s %9s" % ("flow_s", "react_s", "chem_s", "total_s"))
    print("mean %9.3f %9.3f %9.3f %9.3f  (per step, steps 2 to %d)" % (
        total["flow"] / n, total["reactive"] / n, total["chem"] / n, sum(total.values()) / n, nsteps))


if __name__ == "__main__":
    main()
