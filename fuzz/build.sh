#!/bin/sh
# Builds the flow-input fuzzer with libFuzzer, AddressSanitizer and UBSan.
# Usage: fuzz/build.sh [output]   (then: ./input_fuzz -max_len=4096 fuzz/corpus)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-input_fuzz}
clang++ -std=c++20 -g -O1 -fopenmp -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DKX_BOUNDS -I"$here/src" \
  "$here/fuzz/input_fuzz.cpp" "$here"/src/common/*.cpp "$here"/src/driver/*.cpp -o "$out"
