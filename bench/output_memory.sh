#!/usr/bin/env bash
# Peak memory against output: the output benchmark (make_output_box.py, a 3-D
# heterogeneous reactive box of 30 x 30 x 10 = 9,000 blocks over 60 days) run
# with each print-time count, reporting the wall time, the peak resident set
# (/usr/bin/time -v) and the bytes the run wrote (every file it left in the run
# directory, its inputs excepted). Several binaries can be compared in turns.
# Usage: bench/output_memory.sh [print counts] [label=binary ...]
#   e.g. bench/output_memory.sh "2 30" before=/tmp/kx_old after=build/release/kalventrix
# DIMS (default "30 30 10") and DAYS (default 60) change the box; OMP_NUM_THREADS
# is passed on (default 4). Not part of the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
counts=${1:-2 30}
shift || true
bins=("$@")
[ ${#bins[@]} -gt 0 ] || bins=("kalventrix=$root/build/release/kalventrix")
dims=${DIMS:-30 30 10}
days=${DAYS:-60}
export OMP_NUM_THREADS=${OMP_NUM_THREADS:-4}
echo "# $(date -u '+%F %T') UTC, box $dims, $days days, $OMP_NUM_THREADS threads, load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%-12s %7s %9s %12s %12s\n" binary prints wall_s peak_kB written_MB
for n in $counts; do
  for item in "${bins[@]}"; do
    label=${item%%=*}
    bin=${item#*=}
    dir=${TMPDIR:-/tmp}/kx_outmem_${label}_$n
    rm -rf "$dir"; mkdir -p "$dir"
    (cd "$dir" && python3 "$root/bench/make_output_box.py" $dims "$days" "$n" &&
     cp "$root/data/CO2TAB" "$root/data/thermok.dat" . &&
     inputs=$(du -cb flow.inp MESH solute.inp chemical.inp CO2TAB thermok.dat | tail -1 | cut -f1) &&
     /usr/bin/time -v -o time.txt "$bin" > screen.txt 2>&1 ||
       { echo "run failed in $dir" >&2; exit 1; }
     # MESH is rewritten by the run; count it as input
     total=$(find . -maxdepth 1 -type f ! -name time.txt ! -name screen.txt -printf '%s\n' | awk '{s += $1} END {print s}')
     wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, a, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + a[i]; print s}' time.txt)
     peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
     printf "%-12s %7d %9.2f %12d %12.1f\n" "$label" "$n" "$wall" "$peak" "$(echo "($total - $inputs) / 1048576" | bc -l)")
    rm -rf "$dir"
  done
done
echo "# done at load $(cut -d' ' -f1-3 /proc/loadavg)"
