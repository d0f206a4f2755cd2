#!/usr/bin/env bash
# End-to-end scale benchmark: a 3-D two-phase CO2 injection (isothermal, gravity,
# one vertical injection well) at 10,000, 100,000 and 400,000 elements over a fixed
# number of time steps. Reports per size: wall time, Newton iterations, time per
# Newton iteration split into property evaluation (eos), assembly (multi) and linear
# solve (lineq), linear iterations per Newton iteration and peak memory.
# Usage: bench/run_scale.sh [steps] [sizes...]   sizes: 10k 100k 400k (default all)
# Uses perf (if installed) for the eos/multi split.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# a release build with frame pointers, so that perf can charge time to the callers
bin=$root/build/fp/kalventrix
if [ ! -x "$bin" ]; then
  cmake -S "$root" -B "$root/build/fp" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS=-fno-omit-frame-pointer -DKX_TESTS=OFF > /dev/null
fi
cmake --build "$root/build/fp" --target kalventrix > /dev/null
steps=${1:-5}; shift || true
sizes=${*:-10k 100k 400k}
# one thread by default: the perf shares are shares of CPU time, which equal those of
# the wall time only on one thread
threads=${OMP_NUM_THREADS:-1}
printf "%-6s %8s %6s %7s %9s %9s %9s %9s %8s %9s\n" size elements steps newton wall_s eos_s/it multi_s/it solve_s/it lin_it/it peak_MB
for s in $sizes; do
  case $s in
    10k) dims="25 20 20" ;; 100k) dims="50 50 40" ;; 400k) dims="100 100 40" ;;
    *) echo "unknown size $s"; exit 2 ;;
  esac
  dir=${TMPDIR:-/tmp}/kx_scale_$s
  rm -rf "$dir"; mkdir -p "$dir"; cd "$dir"
  python3 "$root/bench/make_co2_box.py" $dims "$steps" > flow.inp   # (and MESH above 100,000)
  cp "$root/data/CO2TAB" .
  if command -v perf >/dev/null; then
    OMP_NUM_THREADS=$threads /usr/bin/time -f "%e %M" -o time.txt perf record -F 99 -g -o perf.data "$bin" > screen.txt 2>&1
    perf report -i perf.data --children --sort symbol -g none --percent-limit 0 2>/dev/null > perf.txt || true
  else
    OMP_NUM_THREADS=$threads /usr/bin/time -f "%e %M" -o time.txt "$bin" > screen.txt 2>&1
  fi
  read -r wall rss < time.txt
  # Newton iterations: the ITFLO column of the iteration file; linear solves from LINEQ
  newton=$(awk '$1 ~ /^[0-9]+$/ && NF >= 8 && !seen[$1]++ {n += $4} END {print n+0}' iterflow.out)
  solves=$(grep -c "IT=" LINEQ || true)
  linit=$(awk -F'IT=' '/IT=/ {split($2, a, " "); n += a[1]} END {print n+0}' LINEQ)
  tsolve=$(awk '/LINEQ  SOLUTION TIME/ {t += $5} END {print t+0}' flow.out)
  # inclusive (children) share of a routine, taken from its own line in the flat report
  share() { awk -v s="$1" '$4 == s {gsub("%", "", $1); print $1; exit}' perf.txt 2>/dev/null || echo 0; }
  peos=$(share "kx::fluid::eos"); pmulti=$(share "kx::flow::multi")
  awk -v s="$s" -v n="$dims" -v st="$steps" -v it="$newton" -v w="$wall" -v pe="${peos:-0}" -v pm="${pmulti:-0}" \
      -v ts="$tsolve" -v li="$linit" -v ns="$solves" -v m="$rss" 'BEGIN {
        split(n, d, " "); ne = d[1] * d[2] * d[3]; it = (it > 0 ? it : 1); ns = (ns > 0 ? ns : 1);
        printf "%-6s %8d %6d %7d %9.1f %9.3f %9.3f %9.3f %8.1f %9.0f\n", s, ne, st, it, w,
               w * pe / 100 / it, w * pm / 100 / it, ts / it, li / ns, m / 1024 }'
done
