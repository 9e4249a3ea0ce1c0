#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each on its
# seed corpus for the given number of seconds (default 20). Every input that
# once crashed belongs in the corpus as a regression case.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CXX=clang++ cmake -S . -B build-fuzz -DQEX_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null
work=$(mktemp -d /tmp/qex-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
for target in build-fuzz/bin/fuzz_*; do
  name=${target##*/fuzz_}
  mkdir -p "$work/$name"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=200000 -print_final_stats=0 "$work/$name" "fuzz/corpus/$name" \
    > "$work/$name.log" 2>&1 || { tail -n 60 "$work/$name.log"; exit 1; }
done
