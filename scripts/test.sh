#!/usr/bin/env bash
# The test command.
#
#   scripts/test.sh         everything (CI): the normal tree's build and
#                           every test; the same under AddressSanitizer and
#                           UndefinedBehaviorSanitizer; the fuzz targets
#                           built with clang, each for a short while; and
#                           the station built for Windows and run under Wine
#                           (scripts/test-windows.sh).
#   scripts/test.sh quick   the inner loop: rebuilds the normal tree (build/)
#                           where it changed and runs the core, window,
#                           scenario, display, multi-process and fuzz-corpus
#                           tests and the layer check; leaves out format and
#                           tidy, the PostgreSQL server tests, the Windows
#                           compile checks, the package check and the
#                           virtual machine tests.
#   scripts/test.sh fresh   the whole command as a new machine runs it:
#                           the current commit cloned into a temporary
#                           folder with ../shared beside it, an empty home
#                           folder, no compiler cache, CI=true and no
#                           standard input (scripts/test-fresh.sh).
#
# Each phase is timed; the times are listed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-all}
case "$mode" in
  all | quick) ;;
  fresh) exec bash scripts/test-fresh.sh ;;
  *)
    echo "usage: $0 [quick | fresh]" >&2
    exit 2
    ;;
esac

# Paths in the compiler cache are taken relative to the tree, so a second
# clone or tree on the same machine reuses what an earlier build compiled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The test programs compile with precompiled headers (tests/CMakeLists.txt),
# which the cache takes only with these.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=$(nproc)
# Tests run one more at a time than there are cores: many of them mostly
# wait (on an X server, a window, a server's start, a virtual machine),
# and the extra one keeps the cores busy meanwhile (on 2 cores the normal
# tree's tests took 14 % less time than with one per core).
test_jobs=$((jobs + 1))

# The processor time (user + system) of every process this script has
# waited for so far, in whole seconds, into cpu: bash's "times", second
# line ("times" itself must run in this shell, not in a $(...)). A server
# that runs on in the background (PostgreSQL, wineserver) is not in it.
cpu_file=$(mktemp)
cpu=0
cpu_now() {
  { times; } >"$cpu_file"
  cpu=$(sed -n 2p "$cpu_file" | awk '{
    total = 0
    for (i = 1; i <= 2; i++) { split($i, t, "m"); total += t[1] * 60 + t[2] }
    printf "%d", total }')
}

timings=()
phase() {
  local name=$1 start=$SECONDS before
  shift
  echo "=== $name"
  cpu_now
  before=$cpu
  "$@"
  cpu_now
  timings+=("$(printf '%5d s  %6d cpu s  %s' $((SECONDS - start)) $((cpu - before)) "$name")")
  echo "=== $name: $((SECONDS - start)) s, $((cpu - before)) s of processor time"
}
report() {
  rm -f "$cpu_file"
  echo "=== Times (wall, and processor time: user + system)"
  printf '  %s\n' "${timings[@]}"
}
trap report EXIT

# Configures a tree once; Ninja where installed (a tree made earlier keeps
# the generator it was made with).
configure() {
  local dir=$1
  shift
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}

# The test command's trees keep the functions and line tables of the debug
# information (-g1): the backtraces of a crash or a sanitizer's report
# need no more, and the rest costs a fifth of the compile time.
normal_tree() {
  configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON -DSTATION_DEBUG_INFO=1
  cmake --build build -j"$jobs"
}

if [ "$mode" = quick ]; then
  phase "normal tree: build" normal_tree
  # Slow or needing outside parts: lint and tidy, the PostgreSQL server, the
  # Windows compile checks, the virtual machines; the package check by name.
  phase "normal tree: quick tests" \
    ctest --test-dir build --output-on-failure -j"$test_jobs" -LE '^(lint|pg|windows|vm)$' -E '^package\.'
  exit 0
fi

phase "dependencies" scripts/deps.sh --tests

phase "normal tree: build" normal_tree
phase "normal tree: tests" ctest --test-dir build --output-on-failure -j"$test_jobs"

asan_tree() {
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DSTATION_SANITIZE=ON -DSTATION_BENCHMARKS=OFF \
    -DSTATION_WERROR=ON -DSTATION_DEBUG_INFO=1
  cmake --build build-asan -j"$jobs"
}
phase "sanitizer tree: build" asan_tree
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  phase "sanitizer tree: tests" ctest --test-dir build-asan --output-on-failure -j"$test_jobs"

# Only the fuzz targets and the libraries they use; each test runs 20 s
# (scripts/fuzz.sh runs them longer).
fuzz_tree() {
  CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_GUI=OFF \
    -DSTATION_TESTS=OFF -DSTATION_BENCHMARKS=OFF -DSTATION_FUZZ=ON -DSTATION_WERROR=ON \
    -DSTATION_FUZZ_SECONDS=20 -DSTATION_DEBUG_INFO=1
  cmake --build build-fuzz -j"$jobs" --target fuzz_targets
}
phase "fuzz tree: build" fuzz_tree
phase "fuzz tree: fuzzing" ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -R '^fuzz\.'

phase "Windows build under Wine" bash scripts/test-windows.sh
