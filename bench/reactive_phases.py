#!/usr/bin/env python3
# Splits the wall time of one reactive run into its phases per time step, from
# a perf recording of the run (perf record -F 499 --call-graph fp on a build
# with frame pointers; `perf script -F tid,pid,time,ip,sym` on standard input).
# Only the main thread's samples are used: the phases follow one another on
# it, so the time from one of its samples to the next belongs to the phase of
# the first (a sleep at the end of a parallel loop stays in the loop's phase).
# A stack cut at the OpenMP runtime (a parallel region of a solver kernel)
# takes the phase of the last complete stack before it.
#   chem      the per-block chemistry loop
#   reactive  the rest of the reactive step: transport, its matrix and solves,
#             the per-block set-up loops, feedback, balances and output
#   flow      the rest of the time loop: properties, assembly, linear solves,
#             step closure, restart files
# A step ends where the flow starts again after its chemistry loop; what
# follows the last of the run's STEPS steps (the final restart and output
# files) is left out, and the first step carries the set-up of the time loop.
# Prints the phases of every step and their mean over the steps after the first.
# Usage: perf script -i perf.data -F tid,pid,time,ip,sym | reactive_phases.py STEPS
import re
import sys

CHEM = re.compile(r"chemistry_loop|solve_block|geochem::newtoneq")
REACTIVE = re.compile(r"kx::coupling::|kx::chem_output::")
LOOP = re.compile(r"kx::flow::cycit|kx::flow::")
SETUP = re.compile(r"kx::chem_setup::|load_mesh|kx::driver::input")


def phase(frames):
    text = "\n".join(frames)
    if CHEM.search(text):
        return "chem"
    if REACTIVE.search(text):
        return "reactive"
    if SETUP.search(text):
        return "setup"
    if LOOP.search(text):
        return "flow"
    return None


def samples(lines):
    head = re.compile(r"^\s*(\d+)/(\d+)\s+([\d.]+):")
    cur = None
    for line in lines:
        m = head.match(line)
        if m:
            if cur:
                yield cur
            pid, tid, t = int(m.group(1)), int(m.group(2)), float(m.group(3))
            cur = (pid == tid, t, [])
        elif cur and line.strip():
            parts = line.strip().split(None, 1)
            cur[2].append(parts[1] if len(parts) > 1 else "")
    if cur:
        yield cur


def main():
    nsteps = int(sys.argv[1])
    main_samples = [(t, f) for is_main, t, f in samples(sys.stdin) if is_main]
    if len(main_samples) < 2:
        sys.exit("no samples of the main thread")
    steps = [{"flow": 0.0, "reactive": 0.0, "chem": 0.0}]   # per step: {phase: seconds}
    last = None
    in_loop = False
    chem_seen = False   # the chemistry of the current step has run
    for (t, frames), (t_next, _) in zip(main_samples, main_samples[1:]):
        p = phase(frames)
        if p is None:
            p = last
        if p in ("flow", "reactive", "chem"):
            in_loop = True
        if p is None or p == "setup" or not in_loop:   # before the first step, or the set-up
            last = p
            continue
        if p == "flow" and chem_seen:
            steps.append({"flow": 0.0, "reactive": 0.0, "chem": 0.0})
            chem_seen = False
        if p == "chem":
            chem_seen = True
        steps[-1][p] += t_next - t
        last = p
    steps = steps[:nsteps]
    print("%5s %9s %9s %9s %9s" % ("step", "flow_s", "react_s", "chem_s", "total_s"))
    for k, s in enumerate(steps, 1):
        print("%5d %9.3f %9.3f %9.3f %9.3f" % (k, s["flow"], s["reactive"], s["chem"], sum(s.values())))
    rest = steps[1:] or steps
    mean = {p: sum(s[p] for s in rest) / len(rest) for p in ("flow", "reactive", "chem")}
    print("mean  %9.3f %9.3f %9.3f %9.3f  (steps 2 to %d)" % (mean["flow"], mean["reactive"], mean["chem"],
                                                            sum(mean.values()), len(steps)))


if __name__ == "__main__":
    main()
