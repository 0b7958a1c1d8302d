#!/usr/bin/env bash
# Line coverage of the Linux hardware path (the libftdi driver, the sysfs
# device nodes with the port reset and re-authorising, the recovery
# ladder) from the regular tests alone and with the VM tests added.
#
#   tests/vm/coverage.sh [BUILD]     (default build-cov)
#
# BUILD is configured and built here with --coverage (no windows, no
# benchmarks); the regular tests that reach these files run on the host
# (platform_tests, hardware_backends_tests, core_tests), the VM tests in
# the guest, whose counts come back through STATION_VM_GCOV and are merged
# with gcov-tool.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build-cov}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DSTATION_GUI=OFF -DSTATION_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS=--coverage -DCMAKE_C_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$build" -j"$(nproc)" --target platform_tests hardware_backends_tests core_tests \
  vm_hardware_tests vm_board_peer >/dev/null

build=$(cd "$build" && pwd)
find "$build" -name '*.gcda' -delete
files=(src/platform/linux/libftdi_driver.cpp src/platform/linux/sysfs_device_nodes.cpp
  src/usb/usb_access.cpp)
objects=("$build/src/CMakeFiles/station_platform.dir/platform/linux"
  "$build/src/CMakeFiles/station_platform.dir/platform/linux"
  "$build/src/CMakeFiles/station_usb.dir/usb")

report() {
  local i
  for i in "${!files[@]}"; do
    printf '  %-45s ' "${files[$i]}"
    (cd "$1" && gcov -n -o "${objects[$i]/$build/$2}/$(basename "${files[$i]}").o" \
      "$OLDPWD/${files[$i]}" 2>/dev/null) |
      awk '/^File .*'"$(basename "${files[$i]}")"'/{f=1} f && /Lines executed/{print; exit}'
  done
}

"$build/bin/platform_tests" >/dev/null
"$build/bin/hardware_backends_tests" >/dev/null
"$build/bin/core_tests" >/dev/null
echo "Regular tests:"
report "$PWD" "$build"

guest=$(mktemp -d)
STATION_VM_GCOV="$guest" bash tests/vm/run_vm.sh "$build/vm-coverage" \
  "$build/bin/vm_board_peer" "$build/bin/vm_hardware_tests" | tail -n 1
merged=$(mktemp -d)
for dir in $(printf '%s\n' "${objects[@]}" | sort -u); do
  mkdir -p "$merged$dir"
  if [ -d "$guest$dir" ]; then
    gcov-tool merge "$dir" "$guest$dir" -o "$merged$dir" 2>/dev/null
  else
    cp "$dir"/*.gcda "$merged$dir"/
  fi
  cp "$dir"/*.gcno "$merged$dir"/
done
echo "Regular and VM tests:"
report "$PWD" "$merged$build"
rm -rf "$guest" "$merged"
