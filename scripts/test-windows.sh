#!/usr/bin/env bash
# The Windows part of the test command: the station built with MinGW-w64
# for 64-bit Windows (build-win) and its tests run under Wine in a fresh
# prefix, on a private X display for the tests that open windows. Each run
# is listed with its pass count.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi

cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON -DSTATION_GUI=OFF -DSTATION_BENCH=OFF
cmake --build build-win -j"$jobs"

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# The prefix is made once, before the tests start in parallel.
env -u DISPLAY wineboot -i >/dev/null 2>&1

# name|ctest selection
runs=(
  "core and scripted-station piece tests|-E ^(scenario|windows|loader_sim)\\."
  "scripted station, every scenario|-R ^scenario\\."
  "simulator DLL through the driver loader|-R ^loader_sim\\."
  "Windows backends across processes|-R ^windows\\."
)
summary=()
failed=0
for run in "${runs[@]}"; do
  name=${run%%|*}
  read -r -a selection <<<"${run#*|}"
  echo "=== Windows under Wine: $name"
  log=$scratch/ctest.log
  status=0
  xvfb-run -a ctest --test-dir build-win --output-on-failure -j"$jobs" "${selection[@]}" \
    | tee "$log" || status=$?
  # Each run has its own X display: the next starts with a new wineserver.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  result=$(grep -E "tests passed, [0-9]+ tests? failed out of" "$log" | tail -1 || true)
  summary+=("$name: ${result:-no result}")
  ((status == 0)) || failed=1
done

echo "=== Windows runs under Wine"
printf '  %s\n' "${summary[@]}"
exit "$failed"
