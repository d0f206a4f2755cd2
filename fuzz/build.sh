#!/bin/sh
# Builds the fuzz harnesses with libFuzzer, AddressSanitizer and UBSan (clang
# from Debian's packages: clang, libclang-rt-dev, libomp-dev).
#   fuzz/build.sh [harness ...]     (default: every fuzz/*_fuzz.cpp)
# Objects and harnesses go to build/fuzz/. Run one with its seed corpus, e.g.
#   mkdir -p /tmp/mesh && build/fuzz/mesh_fuzz -max_total_time=300 -timeout=10 /tmp/mesh fuzz/corpus/mesh
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build/fuzz"
mkdir -p "$out/obj"
cxx=${CXX:-clang++}
flags="-std=c++20 -g -O1 -DKX_CO2TAB=\"$here/data/CO2TAB\" -DKX_THERMODB=\"$here/tests/data/thermodb/own_format.dat\" -fopenmp -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined -DKX_BOUNDS=1 -I$here/src"
jobs=${JOBS:-4}

# The library: every source under src/, rebuilt when the source or any header is newer than its object.
newest_header=$(find "$here/src" -name '*.hpp' -newer "$out/obj/.stamp" 2>/dev/null | head -1)
[ -f "$out/obj/.stamp" ] || newest_header=all
find "$here/src" -name '*.cpp' | sort | while read -r src; do
  obj="$out/obj/$(echo "${src#$here/src/}" | tr / _).o"
  if [ -n "$newest_header" ] || [ ! -f "$obj" ] || [ "$src" -nt "$obj" ]; then echo "$src $obj"; fi
done | xargs -r -P "$jobs" -n 2 sh -c "echo \"  CXX \$0\"; $cxx $flags -fsanitize=fuzzer-no-link -c \"\$0\" -o \"\$1\""
touch "$out/obj/.stamp"
rm -f "$out/libkx_fuzz.a"
ar qc "$out/libkx_fuzz.a" "$out"/obj/*.o

if [ $# -eq 0 ]; then set -- $(cd "$here/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//'); fi
for h in "$@"; do
  echo "  LINK $h"
  $cxx $flags -fsanitize=fuzzer "$here/fuzz/$h.cpp" "$out/libkx_fuzz.a" -llapack -lblas -o "$out/$h"
done
