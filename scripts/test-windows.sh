#!/usr/bin/env bash
# The Windows part of the test command: the station built with MinGW-w64
# for 64-bit Windows (build-win) and its tests run under Wine in a fresh
# prefix, on a private X display for the tests that open windows. Each run
# is listed with its pass count.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

# Inside the private display: the runs themselves.
if [ "${1:-}" = "--runs" ]; then
  # A program that stays up keeps Wine's own processes running between
  # the test programs, so each test does not start them again.
  # It reads a pipe that this script holds open, and ends when the script
  # ends.
  keep=$(mktemp -u)
  mkfifo "$keep"
  wine cmd.exe <"$keep" >/dev/null 2>&1 &
  exec 3>"$keep"
  rm -f "$keep"
  # name|ctest selection
  runs=(
    "core and scripted-station piece tests|-E ^(scenario|windows|loader_sim|records)\\."
    "run records, and the line server on a PostgreSQL cluster on 127.0.0.1|-V -R ^records\\."
    "scripted station, every scenario|-R ^scenario\\."
    "simulator DLL through the driver loader|-R ^loader_sim\\."
    "Windows backends across processes|-R ^windows\\."
  )
  summary=()
  failed=0
  # A test that fails under Wine runs once more before it counts as failed:
  # now and then a program dies at its start under a loaded Wine (seen once
  # in the core tests, 0.01 s and no output); the log keeps both tries.
  retry=(--repeat until-pass:2)
  for run in "${runs[@]}"; do
    name=${run%%|*}
    read -r -a selection <<<"${run#*|}"
    echo "=== Windows under Wine: $name"
    log=$(mktemp)
    status=0
    if [ "${selection[0]}" = -V ]; then
      # Every case's output is in the log; shown only when something failed.
      ctest --test-dir build-win --output-on-failure -j"$jobs" "${retry[@]}" "${selection[@]}" >"$log" ||
        status=$?
      if ((status == 0)); then grep -E "^ *[0-9]+/[0-9]+ Test|tests passed" "$log"; else cat "$log"; fi
    else
      ctest --test-dir build-win --output-on-failure -j"$jobs" "${retry[@]}" "${selection[@]}" | tee "$log" ||
        status=$?
    fi
    result=$(grep -E "tests passed, [0-9]+ tests? failed out of" "$log" | tail -1 || true)
    summary+=("$name: ${result:-no result}")
    # A program run as one test (-V): the count of its cases from its output
    # (the last count it printed: its child processes print theirs before).
    while read -r test; do
      summary+=("    $test")
    done < <(awk '/^[0-9]+: Test command:/ { n = $1; p = $NF; gsub(/"/, "", p); sub(/.*\//, "", p); prog[n] = p }
                  /^[0-9]+: \[  PASSED  \]/ { n = $1; sub(/^[0-9]+: \[  PASSED  \] /, ""); sub(/\.$/, ""); last[n] = $0 }
                  END { for (n in last) print prog[n] ": " last[n] " passed" }' "$log")
    rm -f "$log"
    ((status == 0)) || failed=1
  done
  echo "=== Windows under Wine: a Windows and a Linux station on one line server"
  if bash scripts/test-windows-line.sh; then
    summary+=("Windows and Linux stations on one line server: summary = sum of both, passed")
  else
    summary+=("Windows and Linux stations on one line server: FAILED")
    failed=1
  fi
  # In a prefix of its own: the user's name is set when a prefix is made.
  if bash scripts/test-windows-unicode.sh; then
    summary+=("a folder with ü and 张, a user with ë, ó and 张: board passed, names read back, passed")
  else
    summary+=("a folder with ü and 张, a user with ë, ó and 张: FAILED")
    failed=1
  fi
  wineserver -k 2>/dev/null || true
  echo "=== Windows runs under Wine"
  printf '  %s\n' "${summary[@]}"
  exit "$failed"
fi

if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
# SQLite, libpq and OpenSSL for MinGW: the run records and the line server.
# shellcheck source=windows-toolchains.sh
source scripts/windows-toolchains.sh
mingw_deps=
if ! find_mingw_deps build-win/toolchains/deps; then
  echo "    the console build goes on without run records"
fi
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON -DSTATION_GUI=OFF -DSTATION_BENCHMARKS=OFF \
  -DSTATION_MINGW_STRIP=ON -DSTATION_DEBUG_INFO=0 "-DSTATION_MINGW_DEPS=$mingw_deps"
cmake --build build-win -j"$jobs"

scratch=$(mktemp -d)
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# The prefix is made once, before the tests start in parallel.
# shellcheck source=wine-helpers.sh
source scripts/wine-helpers.sh
new_wine_prefix "$scratch/wine"

status=0
xvfb-run -a bash "$0" --runs || status=1
cleanup
trap - EXIT
# The windowed station, its window tests and the installer (needs a Qt SDK
# for MinGW; says so when it skips).
bash scripts/test-windows-gui.sh || status=1
# The station's records and messages on the factory bus, to a RabbitMQ node
# on the Linux side (needs the toolchains' Qpid Proton; says so when it
# skips).
bash scripts/test-windows-bus.sh || status=1
exit "$status"
