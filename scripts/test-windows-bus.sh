#!/usr/bin/env bash
# The Windows build on the factory bus: bus_runs.exe (tests/bus), built with
# the toolchains' Qpid Proton and run under Wine in a fresh prefix, saves
# run records and publishes their messages to a RabbitMQ node on the Linux
# side (127.0.0.1); the independent consumer then checks that every run's
# messages arrived, each valid against docs/cfx-schema.json. Without the
# toolchains it skips, saying so (under CI=true it fails).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
runs=6
# shellcheck source=windows-toolchains.sh
source scripts/windows-toolchains.sh
cache=build-win-bus/toolchains
if ! find_qt_sdk "$cache/qt" || ! find_mingw_deps "$cache/deps"; then
  echo "=== Windows bus under Wine: SKIPPED"
  exit 0
fi
if ! zp=$(unpack_toolchain "${STATION_MINGW_PROTON:-$toolchains_dir/mingw-x86_64-zint-proton.tar.xz}" \
  "$cache/zp" lib/cmake/ProtonCpp/ProtonCppConfig.cmake); then
  toolchain_problem "no Qpid Proton for MinGW (set STATION_MINGW_PROTON)" || exit 0
fi
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
# Proton's C++ DLL shares the program's libstdc++: the shared runtime.
cmake -S . -B build-win-bus -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt_sdk/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DQT_HOST_PATH=/usr \
  -DSTATION_MINGW_STATIC_RUNTIME=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON \
  -DSTATION_BENCHMARKS=OFF -DSTATION_GUI=OFF -DSTATION_TESTS=ON "-DSTATION_MINGW_DEPS=$mingw_deps" \
  "-DQT_ADDITIONAL_PACKAGES_PREFIX_PATH=$zp" >/dev/null
cmake --build build-win-bus -j"$jobs" --target bus_runs
bin=build-win-bus/bin
for dll in libqpid-proton-cpp libqpid-proton-core libqpid-proton-proactor; do cp "$zp/bin/$dll.dll" "$bin"/; done
for dll in libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do cp "$qt_sdk/bin/$dll.dll" "$bin"/; done
for dll in sqlite3 libpq libssl-3-x64 libcrypto-3-x64; do cp "$mingw_deps/bin/$dll.dll" "$bin"/; done

work=$(mktemp -d /tmp/station-bus.XXXXXX)
cleanup() {
  WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true
  python3 tests/bus/rabbitmq_node.py stop "$work/node" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r port _ < <(python3 tests/bus/rabbitmq_node.py start "$work/node")
mkdir -p "$work/data"
printf 'Address = amqp://127.0.0.1:%s\nTarget = /exchange/cfx/station\nHandle = line7.windows1\n' \
  "$port" >"$work/data/FactoryBus.ini"
# shellcheck source=wine-helpers.sh
source scripts/wine-helpers.sh
export WINEPREFIX=$work/wine
new_wine_prefix "$WINEPREFIX"
status=0
# The login through the environment, never on a command line.
STATION_BUS_USER=station STATION_BUS_PASSWORD=station-secret bash scripts/wine-run.sh \
  "$bin/bus_runs.exe" "$(winepath -w "$work/data")" "$(winepath -w "$work/records.sqlite3")" \
  "$runs" || status=1
/usr/bin/python3 tests/bus/cfx_consumer.py "amqp://reader:reader-secret@127.0.0.1:$port" \
  /amq/queue/cfx.station docs/cfx-schema.json "$work/consumed.jsonl" 2 >/dev/null || status=1
/usr/bin/python3 - "$work/consumed.jsonl" "$runs" <<'PY' || status=1
import collections, json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
names = collections.Counter(l["envelope"]["MessageName"] for l in lines)
bad = [l["schema_errors"] for l in lines if l["schema_errors"]]
runs = int(sys.argv[2])
ok = (not bad and names["CFX.Production.TestAndInspection.UnitsTested"] == runs
      and names["CFX.Production.WorkStarted"] == runs and names["CFX.Production.WorkCompleted"] == runs
      and all(l["subject"].startswith("line7.windows1.") for l in lines))
print("Windows station under Wine on the bus:", dict(names), "schema errors:", bad[:3])
sys.exit(0 if ok else 1)
PY
echo "=== Windows bus under Wine: $([ "$status" = 0 ] && echo passed || echo FAILED)"
exit "$status"
