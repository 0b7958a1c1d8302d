#!/usr/bin/env bash
# Builds everything and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz targets,
# built with clang, each for a short while; and once built for Windows and
# run under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --tests
# Paths in the compiler cache are taken relative to the tree, so a second
# clone or tree on the same machine reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSTATION_SANITIZE=ON -DSTATION_BENCH=OFF -DSTATION_WERROR=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Only the fuzz targets and the libraries they use; each test runs 20 s
# (scripts/fuzz.sh runs them longer).
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_GUI=OFF \
  -DSTATION_TESTS=OFF -DSTATION_BENCH=OFF -DSTATION_FUZZ=ON -DSTATION_WERROR=ON \
  -DSTATION_FUZZ_SECONDS=20
cmake --build build-fuzz -j"$jobs" --target fuzz_targets
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -R '^fuzz\.'
bash scripts/test-windows.sh
