#!/usr/bin/env bash
# The phases of a Newton iteration (properties, assembly, matrix build, ILU(0),
# Krylov solve, other) on the peer's CO2-storage box, per thread count and per
# binary: each run goes under perf and bench/flow_phases.py splits the main
# thread's wall time; prints seconds per Newton iteration with the Newton and
# linear iteration counts, and the bandwidth probe before and after.
# The binaries are release builds with frame pointers (-fno-omit-frame-pointer
# -mno-omit-leaf-frame-pointer); by default this checkout's build/prof, which is
# configured and built when missing. perf must be installed.
# Usage: bench/run_phases.sh [size] [steps] [threads] [label=binary ...]
#   e.g. bench/run_phases.sh 100k 15 "1 8" before=/path/kalventrix now=build/prof/kalventrix
# Not part of the tests. Run it on a quiet host (see `uptime`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
size=${1:-10k}; steps=${2:-20}; threads=${3:-1 8}
shift $(( $# < 3 ? $# : 3 ))
bins=("$@")
if [ ${#bins[@]} -eq 0 ]; then
  (cd "$root" && { [ -f build/prof/build.ninja ] ||
      cmake -S . -B build/prof -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer" > /dev/null; } &&
    cmake --build build/prof --target kalventrix > /dev/null)
  bins=("now=$root/build/prof/kalventrix")
fi
case $size in
  10k) dims="25 25 16" ;; 100k) dims="50 50 40" ;; 400k) dims="100 100 40" ;;
  *) echo "unknown size $size"; exit 2 ;;
esac
work=${TMPDIR:-/tmp}/kx_phases_$size
rm -rf "$work"; mkdir -p "$work"
(cd "$work" && python3 "$root/bench/make_peer_box.py" $dims "$steps" > flow.inp && cp "$root/data/CO2TAB" .)
peer=${PEER_BENCH:-$root/../shared/bench}
gcc -O3 -march=native -fopenmp "$peer/stream/triad.c" -o "$work/triad"
probe() {
  echo "# probe $1: $(OMP_NUM_THREADS=1 OMP_PROC_BIND=close OMP_PLACES=cores "$work/triad" | grep -o 'triad_best=[0-9.]* GB/s') (1 thread)," \
       "$(OMP_NUM_THREADS=8 OMP_PROC_BIND=spread OMP_PLACES=cores "$work/triad" | grep -o 'triad_best=[0-9.]* GB/s') (8 threads)," \
       "load $(cut -d' ' -f1-3 /proc/loadavg)"
}
echo "# $(date -u '+%F %T') UTC, peer box $size ($dims), $steps steps"
probe before
printf "%-8s %3s %6s %7s %9s %9s %9s %9s %9s %9s %9s\n" binary thr newton lin/it props assembly build ilu solve other total
for item in "${bins[@]}"; do
  label=${item%%=*}; bin=${item#*=}
  for t in $threads; do
    run=$work/${label}_t$t
    mkdir -p "$run"; cp "$work"/flow.inp "$work"/MESH "$work"/CO2TAB "$run"/
    (cd "$run" && OMP_NUM_THREADS=$t perf record -q -F 999 --call-graph fp -o perf.data "$bin" > screen.txt 2>&1) ||
      { echo "run failed in $run" >&2; exit 1; }
    newton=$(awk '$1 ~ /^[0-9]+$/ && NF >= 8 && !seen[$1]++ {n += $4} END {print n+0}' "$run/iterflow.out")
    # linear iterations: the sum of the IT= fields of the LINEQ records (MOP(6) = 1)
    lin=$(grep -o 'IT= *[0-9]*' "$run/LINEQ" | awk '{n += $2} END {print n+0}')
    read -r -a ph < <(perf script -i "$run/perf.data" -F tid,pid,time,ip,sym 2> /dev/null |
                      python3 "$root/bench/flow_phases.py" "$newton" | sed -n 2p)
    printf "%-8s %3d %6d %7.1f %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f\n" "$label" "$t" "$newton" \
      "$(awk -v l="$lin" -v n="$newton" 'BEGIN {print l / n}')" "${ph[@]:0:7}"
    rm -f "$run/perf.data"
  done
done
probe after
echo "# seconds per Newton iteration on the main thread's clock; lin/it: linear iterations per Newton iteration"
