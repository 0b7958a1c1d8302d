#!/usr/bin/env bash
# Runs every fuzz target for longer than the test command does:
#   scripts/fuzz.sh [seconds per target]     (default 600)
# Inputs the fuzzers find are kept in build-fuzz/fuzz/found/<target>; a
# crash leaves its input in the current directory as crash-<hash>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}

scripts/deps.sh --tests
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_GUI=OFF \
  -DSTATION_TESTS=OFF -DSTATION_BENCHMARKS=OFF -DSTATION_FUZZ=ON -DSTATION_WERROR=ON \
  -DSTATION_FUZZ_SECONDS="$seconds"
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets
ctest --test-dir build-fuzz --output-on-failure -j"$(nproc)" -R '^fuzz\.' -V |
  grep -E "^[0-9]+: (Done|stat::number_of_executed_units|==.*ERROR)|Test +#|tests passed"
