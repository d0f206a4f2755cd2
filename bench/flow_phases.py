#!/usr/bin/env python3
# Splits the wall time of one flow run into the phases of a Newton iteration,
# from a perf recording of the run (perf record -F 999 --call-graph fp on a
# build with frame pointers; `perf script -F tid,pid,time,ip,sym` on standard
# input). Only the main thread's samples are used: the phases follow one
# another on it, so the time from one of its samples to the next belongs to
# the phase of the first (the main thread takes part in every parallel loop,
# and its wait at the loop's end stays in the loop's phase).
#   props     property evaluation (`eos`; fluid routines outside the assembly)
#   assembly  accumulation and flow terms, the Jacobian's triplets (`multi`)
#   build     the linear solve's matrix work: pattern, refill or conversion and
#             sort of the triplets, preprocessing, copies
#   ilu       the ILU(0) factorisation (pattern and numeric part)
#   solve     the Krylov iterations (products, triangular sweeps, vector work)
#   other     input, mesh, step control, updates, output
# A stack cut at the OpenMP runtime keeps the name of its parallel region; a
# stack with no name of ours takes the phase of the sample before it.
# Usage: perf script -i perf.data -F tid,pid,time,ip,sym | flow_phases.py NEWTON
# prints seconds per Newton iteration of each phase and of the whole run.
import re
import sys

from perf_samples import main_thread

PROPS = re.compile(r"kx::fluid::")
ASSEMBLY = re.compile(r"kx::flow::multi\b|kx::flow::detail::|flow_terms")
ILU = re.compile(r"ilu_numeric|numeric_impl|ilu_symbolic|\bdsilus\b")
BUILD = re.compile(r"\bds2y\b|group_by_column|qs2i1d|build_block_pattern|same_pattern|fill_values|"
                   r"kx::solvers::(?:\(anonymous namespace\)::)?(?:lineq|sinsub|solve_blocks|driver_frame|"
                   r"preprocess\w*|levels)\b")
SOLVER = re.compile(r"kx::solvers::")
OURS = re.compile(r"kx::")
PHASES = ("props", "assembly", "build", "ilu", "solve", "other")


def phase(frames, last):
    """The phase of one sample (frames innermost first); `last` is the phase before it."""
    text = "\n".join(frames)
    if SOLVER.search(text):
        if ILU.search(text):
            return "ilu"
        inner = next(f for f in frames if SOLVER.search(f))
        return "build" if BUILD.search(inner) else "solve"
    if ASSEMBLY.search(text):
        return "assembly"
    if PROPS.search(text):
        return "props"
    if OURS.search(text):
        return "other"
    return last or "other"


def main():
    newton = int(sys.argv[1])
    main_samples = main_thread(sys.stdin)
    if len(main_samples) < 2 or newton < 1:
        sys.exit("no samples of the main thread, or no Newton iteration")
    total = dict.fromkeys(PHASES, 0.0)
    last = None
    for k in range(len(main_samples) - 1):
        last = phase(main_samples[k][1], last)
        total[last] += main_samples[k + 1][0] - main_samples[k][0]
    print(" ".join("%9s" % p for p in PHASES + ("total",)))
    print(" ".join("%9.4f" % (total[p] / newton) for p in PHASES) + " %9.4f" % (sum(total.values()) / newton)
          + "  (s per Newton iteration, %d iterations)" % newton)


if __name__ == "__main__":
    main()
