#!/usr/bin/env bash
# Reactive benchmark: CO2-charged brine through a calcite-bearing sand (9 primary
# species, 8 complexes, kinetic calcite, non-iterative coupling) on a horizontal
# 2-D box at 10,000, 100,000 and 400,000 blocks over a fixed number of steps (the
# first of 100 s, the others of a day). Each size and thread count is one run of
# flow, transport and chemistry under perf; bench/reactive_phases.py splits the
# main thread's wall time into its phases per step (flow; the reactive step
# without the chemistry, i.e. transport, its matrix and the per-block set-up
# loops; the chemistry loop), and the mean over the steps after the first is
# reported, with the chemistry's time per block and step, its parallel
# efficiency chem_s(1) / (t chem_s(t)) and the peak memory of the run.
# The binary is a release build with frame pointers (build/prof, configured
# and built here when missing, or KX_BIN); perf must be installed.
# Usage: bench/run_reactive.sh [sizes] [threads]
#   sizes: 10k, 100k, 400k, each optionally with its step count (default 6, 4, 3)
#   e.g. bench/run_reactive.sh "10k:6 100k:4 400k:3" "1 2 4 8 15"
# Not part of the tests. Run it on a quiet host (see `uptime`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${KX_BIN:-$root/build/prof/kalventrix}
if [ -z "${KX_BIN:-}" ]; then
  (cd "$root" && { [ -f build/prof/build.ninja ] ||
      cmake -S . -B build/prof -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer" > /dev/null; } &&
    cmake --build build/prof --target kalventrix > /dev/null)
fi
sizes=${1:-10k 100k 400k}
threads=${2:-1 2 4 8 $(nproc)}
echo "# $(date -u '+%F %T') UTC, $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-6s %8s %6s %8s %9s %9s %9s %12s %8s %8s\n" size blocks steps threads flow_s react_s chem_s \
  chem_us/blk chem_eff peak_MB
for item in $sizes; do
  s=${item%%:*}
  case $s in 10k) dims="100 100"; nb=10000; steps=6 ;; 100k) dims="250 400"; nb=100000; steps=4 ;;
    400k) dims="400 1000"; nb=400000; steps=3 ;; *) echo "unknown size $s"; exit 2 ;; esac
  [ "$item" = "$s" ] || steps=${item#*:}
  chem1=""
  for t in $threads; do
    dir=${TMPDIR:-/tmp}/kx_reactive_${s}_$t
    rm -rf "$dir"; mkdir -p "$dir"
    (cd "$dir" && python3 "$root/bench/make_reactive_box.py" $dims "$steps" 0 &&
     cp "$root/data/CO2TAB" "$root/data/thermok.dat" . &&
     OMP_NUM_THREADS=$t /usr/bin/time -f "%M" -o mem.txt \
       perf record -q -F 499 --call-graph fp -o perf.data "$bin" > screen.txt 2>&1 ||
       { echo "run failed in $dir" >&2; exit 1; })
    read -r f x c _ < <(perf script -i "$dir/perf.data" -F tid,pid,time,ip,sym 2> /dev/null |
                         python3 "$root/bench/reactive_phases.py" "$steps" | awk '$1 == "mean" {print $2, $3, $4}')
    m=$(cat "$dir/mem.txt")
    [ -n "$chem1" ] || chem1=$c
    awk -v s="$s" -v nb="$nb" -v st="$steps" -v t="$t" -v f="$f" -v x="$x" -v c="$c" -v c1="$chem1" -v m="$m" 'BEGIN {
      printf "%-6s %8d %6d %8d %9.3f %9.3f %9.3f %12.2f %8.2f %8.0f\n", s, nb, st, t, f, x, c, c / nb * 1e6,
        c1 / (t * c), m / 1024 }'
    rm -rf "$dir"
  done
done
echo "# chem_us/blk: wall time of the chemistry per block and step; chem_eff against the first thread count given"
echo "# done at load $(cut -d' ' -f1-3 /proc/loadavg)"
