#!/usr/bin/env bash
# Reactive benchmark: CO2-charged brine through a calcite-bearing sand (9 primary
# species, 8 complexes, kinetic calcite, non-iterative coupling) on a horizontal
# 2-D box at 10,000, 100,000 and 400,000 blocks over a fixed number of steps of
# one day. Each size runs in three modes (MOPR(1) = 1 flow, 3 flow and transport,
# 0 flow, transport and chemistry), each once with one step and once with 1 + STEPS
# steps, so that the set-up and the first step (100 s) cancel: per step, flow = t1,
# transport = t3 - t1,
# chemistry = t0 - t3. Reports the wall time per step split that way, the
# chemistry's time per block and step, its parallel efficiency on the thread
# counts given, and the peak memory of the full run.
# Usage: [KX_BIN=binary] bench/run_reactive.sh [sizes] [threads]
#   sizes: 10k, 100k, 400k, each optionally with its step count (default 10, 4, 2)
#   e.g. bench/run_reactive.sh "10k:10 100k:4 400k:2" "1 2 4 8 15"
# Not part of the tests. Run it on a quiet host (see `uptime`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# the binary: KX_BIN, or the release build (built here when missing)
bin=${KX_BIN:-$root/build/release/kalventrix}
if [ -z "${KX_BIN:-}" ]; then
  (cd "$root" && { [ -d build/release ] || cmake --preset release > /dev/null; } && cmake --build --preset release --target kalventrix > /dev/null)
fi
sizes=${1:-10k 100k 400k}
threads=${2:-1 2 4 8 $(nproc)}
echo "# $(date -u '+%F %T') UTC, $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg)"
run() {   # dims mode nsteps nthreads -> "wall_s peak_kB"
  local dir=${TMPDIR:-/tmp}/kx_reactive_$1_$2_$3_$4
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && python3 "$root/bench/make_reactive_box.py" ${1//x/ } "$3" "$2" &&
   cp "$root/data/CO2TAB" "$root/data/thermok.dat" . &&
   OMP_NUM_THREADS=$4 /usr/bin/time -f "%e %M" -o time.txt "$bin" > screen.txt 2>&1 || { echo "run failed in $dir" >&2; exit 1; }
   cat time.txt)
  rm -rf "$dir"
}
per_step() {   # dims mode nthreads -> seconds per step, and the peak memory
  local a b
  read -r a _ < <(run "$1" "$2" 1 "$3")
  read -r b m < <(run "$1" "$2" $((steps + 1)) "$3")
  echo "$(awk -v a="$a" -v b="$b" -v s="$steps" 'BEGIN {printf "%.4f", (b - a) / s}') $m"
}
printf "%-6s %8s %6s %8s %9s %9s %9s %12s %8s\n" size blocks steps threads flow_s transp_s chem_s chem_us/blk peak_MB
for item in $sizes; do
  s=${item%%:*}
  case $s in 10k) dims=100x100; nb=10000; steps=10 ;; 100k) dims=250x400; nb=100000; steps=4 ;;
    400k) dims=400x1000; nb=400000; steps=2 ;; *) echo "unknown size $s"; exit 2 ;; esac
  [ "$item" = "$s" ] || steps=${item#*:}
  base=""
  for t in $threads; do
    read -r f _ < <(per_step $dims 1 "$t")
    read -r ft _ < <(per_step $dims 3 "$t")
    read -r fa m < <(per_step $dims 0 "$t")
    awk -v s="$s" -v nb="$nb" -v st="$steps" -v t="$t" -v f="$f" -v ft="$ft" -v fa="$fa" -v m="$m" 'BEGIN {
      c = fa - ft; printf "%-6s %8d %6d %8d %9.3f %9.3f %9.3f %12.2f %8.0f\n", s, nb, st, t, f, ft - f, c, c / nb * 1e6, m / 1024 }'
  done
done
echo "# chemistry parallel efficiency on t threads: chem_s(1) / (t chem_s(t)); done at load $(cut -d' ' -f1-3 /proc/loadavg)"
