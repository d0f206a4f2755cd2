#!/usr/bin/env bash
# KALVENTRIX against the OPM Flow peer on the same CO2-storage box (500 m x 500 m
# x 100 m, 10 kg/s of CO2 for one year) at 10,000, 100,000 and 400,000 elements,
# one program after the other, at 1 and 8 threads, with the memory-bandwidth
# probe before and after. Prints per size and thread count the medians (of
# `reps` runs) of wall time, Newton iterations, cost per element and Newton
# iteration, cost per unknown and Newton iteration, and the ratio KALVENTRIX/peer.
# Usage: bench/run_peer.sh [reps] [sizes...]     sizes: 10k 100k 400k (default all)
# Environment: PEER_BENCH (default ../shared/bench next to the checkout),
#              KX_STEPS (time-step limit of the KALVENTRIX runs, default the whole year),
#              KX_BIN (a KALVENTRIX executable to time instead of this checkout's),
#              THREADS (the thread counts, default "1 8").
# The peer comes from Debian's packages (apt-get install -y libopm-simulators-bin);
# it is never a build dependency.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
peer=${PEER_BENCH:-$root/../shared/bench}
reps=${1:-3}; shift || true
sizes=${*:-10k 100k 400k}
steps=${KX_STEPS:-9999}
work=${TMPDIR:-/tmp}/kx_peer
mkdir -p "$work"
command -v flow > /dev/null || { echo "OPM Flow (flow) not found: apt-get install -y libopm-simulators-bin"; exit 2; }
bin=${KX_BIN:-$root/build/peer/kalventrix}
if [ -z "${KX_BIN:-}" ]; then
  cmake -S "$root" -B "$root/build/peer" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_TESTS=OFF > /dev/null
  cmake --build "$root/build/peer" --target kalventrix > /dev/null
fi
gcc -O3 -march=native -fopenmp "$peer/stream/triad.c" -o "$work/triad"
probe() {
  echo "probe $1: $(OMP_NUM_THREADS=1 OMP_PROC_BIND=close OMP_PLACES=cores "$work/triad" | grep -o 'triad_best=[0-9.]* GB/s') (1 thread)," \
       "$(OMP_NUM_THREADS=8 OMP_PROC_BIND=spread OMP_PLACES=cores "$work/triad" | grep -o 'triad_best=[0-9.]* GB/s') (8 threads)"
}
# the peer's decks, written next to a copy of its generator
cp "$peer/opm_co2/make_decks.py" "$work/"
(cd "$work" && python3 make_decks.py 1.0 > /dev/null)
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
probe before
printf "%-5s %3s %9s %7s %9s %7s %11s %11s %11s %11s %7s\n" size thr kx_wall_s kx_newt opm_wall_s opm_newt \
       kx_us/el-it opm_us/el-it kx_us/unk-it opm_us/unk-it ratio
for s in $sizes; do
  case $s in
    10k) dims="25 25 16"; deck=CO2_10K ;;
    100k) dims="50 50 40"; deck=CO2_100K ;;
    400k) dims="100 100 40"; deck=CO2_400K ;;
    *) echo "unknown size $s"; exit 2 ;;
  esac
  read -r nx ny nz <<< "$dims"; ne=$((nx * ny * nz))
  dir=$work/kx_$s
  rm -rf "$dir"; mkdir -p "$dir"
  (cd "$dir" && python3 "$root/bench/make_peer_box.py" $dims "$steps" > flow.inp && cp "$root/data/CO2TAB" .)
  for t in ${THREADS:-1 8}; do
    : > "$work/kx_$s.$t"; : > "$work/opm_$s.$t"
    for r in $(seq 1 "$reps"); do
      run=$dir/run_t${t}_r$r
      rm -rf "$run"; mkdir -p "$run"; cp "$dir"/flow.inp "$dir"/MESH "$dir"/CO2TAB "$run"/
      (cd "$run" && OMP_NUM_THREADS=$t /usr/bin/time -f "%e" -o time.txt "$bin" > screen.txt 2>&1)
      newton=$(awk '$1 ~ /^[0-9]+$/ && NF >= 8 && !seen[$1]++ {n += $4} END {print n+0}' "$run/iterflow.out")
      echo "$(cat "$run/time.txt") $newton" >> "$work/kx_$s.$t"
      log=$work/opm_${s}_t${t}_r$r.log
      flow "$work/$deck.DATA" --output-dir="$work/opm_${s}_t${t}_r$r" --threads-per-process=$t > "$log" 2>&1
      echo "$(awk '/^Total time \(seconds\):/ {print $4}' "$log") $(awk '/^Overall Newton Iterations:/ {print $4}' "$log")" \
        >> "$work/opm_$s.$t"
    done
    kw=$(awk '{print $1}' "$work/kx_$s.$t" | median); kn=$(awk '{print $2}' "$work/kx_$s.$t" | median)
    ow=$(awk '{print $1}' "$work/opm_$s.$t" | median); on=$(awk '{print $2}' "$work/opm_$s.$t" | median)
    # cost per element (cell) and Newton iteration: the median of the per-run figures
    kc=$(awk -v ne="$ne" '{print 1e6 * $1 / ne / $2}' "$work/kx_$s.$t" | median)
    oc=$(awk -v ne="$ne" '{print 1e6 * $1 / ne / $2}' "$work/opm_$s.$t" | median)
    awk -v s="$s" -v t="$t" -v kw="$kw" -v kn="$kn" -v ow="$ow" -v on="$on" -v kc="$kc" -v oc="$oc" 'BEGIN {
      printf "%-5s %3d %9.1f %7d %9.1f %7d %11.2f %11.2f %11.2f %11.2f %7.2f\n", s, t, kw, kn, ow, on, kc, oc, kc / 3, oc / 2, kc / oc }'
  done
done
probe after
echo "(KALVENTRIX solves 3 unknowns per element, the peer 2 per cell; Newton iterations are the ITFLO sum"
echo " of iterflow.out and the peer's 'Overall Newton Iterations'; wall times include input and output)"
