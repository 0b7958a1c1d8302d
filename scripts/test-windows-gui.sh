#!/usr/bin/env bash
# The windowed part of the Windows runs: station.exe, the substitute flash
# tool and the window tests built with a Qt SDK for MinGW-w64 (build-win-qt),
# the window tests run under Wine on a private X display, a picture of the
# main window drawn by the Windows build (build-win-qt/station-windows.png), and
# station-setup.exe built with NSIS, installed silently into a fresh prefix,
# started on the demo data with the simulated board, checked by its main
# window's caption, one board run on it and read back with the installed
# station-records.exe, and uninstalled.
#
# The Qt SDK (with Qt Charts) and SQLite + libpq for MinGW: see
# scripts/windows-toolchains.sh. Without them this part is skipped, and says
# so; under CI (CI=true) it fails instead. Run from scripts/test-windows.sh, which has built
# build-win (its windows_backend_tests.exe checks the caption).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
bin=build-win-qt/bin
# Every window test of the build.
gui_tests=(board_sim_panel_test main_window_test serial_dialogs_test usb_stage_test e2e_retest_test
  operator_keys_test window_fit_test records_window_test)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# Inside the private display.
run_windowed() {
  export WINEPREFIX=$scratch/wine-tests
  wineboot -i >/dev/null 2>&1
  wineserver -w
  local failed=0 name out summary=()
  for name in "${gui_tests[@]}"; do
    out=$scratch/$name.txt
    # Qt Test's output does not reach the terminal under Wine: to a file.
    if wine "$bin/$name.exe" -platform windows -o "$out,txt" >/dev/null 2>&1; then :; else
      failed=1
      cat "$out" 2>/dev/null || true
    fi
    summary+=("$name: $(grep -E '^Totals:' "$out" 2>/dev/null || echo 'no result')")
  done
  # The windows draw under Wine (docs/ has a screen capture: windows-screenshot.sh).
  wine "$bin/window_shot.exe" -platform windows demo build-win-qt/station-windows.png \
    >/dev/null 2>&1 ||
    { echo "window_shot failed"; failed=1; }
  wineserver -k 2>/dev/null || true
  echo "=== Windows under Wine: window tests (station's Qt windows, -platform windows)"
  printf '  %s\n' "${summary[@]}"
  return "$failed"
}

run_installed() {
  export WINEPREFIX=$scratch/wine-install
  wineboot -i >/dev/null 2>&1
  wineserver -w
  # No spaces: NSIS takes /D= only unquoted, and Wine quotes an argument with one.
  local target='C:\DornickStation' unix
  wine build-win-qt/station-setup.exe /S "/D=$target" >/dev/null 2>&1
  unix=$(winepath -u "$target")
  [ -f "$unix/station.exe" ] && [ -f "$unix/platforms/qwindows.dll" ] &&
    [ -f "$unix/demo/Dornick.csv" ] ||
    { echo "installer: files missing in $unix"; return 1; }
  local menu
  menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Dornick Station')
  [ -f "$menu/Dornick Station.lnk" ] || { echo "installer: no Start-menu entry"; return 1; }
  (cd "$unix" && wine station.exe demo --board=sim >/dev/null 2>&1 &)
  local status=0
  wine build-win/bin/windows_backend_tests.exe --child wait-window \
    "Vostrane USB Manufacturing Set Up" 120000 >/dev/null 2>&1 || status=$?
  # One board on the simulated bench, as an operator would: the first
  # variant chosen in the list at the top right, then Test twice (the
  # retest, then its start), clicked at their places in the main window
  # (fixed, as the station lays them out). The station records the run in
  # its file in the user's local application data (made with its folder);
  # station-records.exe from the installed folder (its SQLite DLL beside
  # it) reads it while the station has it open.
  local records summary="" passed=0 window
  # wait-window has closed the station: it is started again for the run.
  (cd "$unix" && wine station.exe demo --board=sim >/dev/null 2>&1 &)
  records=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")
  records="$records/Dornick Station/records.sqlite3"
  # The X window takes its title a little after the Windows one.
  for _ in $(seq 60); do
    window=$(xdotool search --name "^Vostrane USB Manufacturing Set Up" 2>/dev/null |
      head -1 || true)
    [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || echo "  no main window found by xdotool"
  if [ -n "$window" ]; then
    sleep 3  # the first paint
    xdotool mousemove --window "$window" 700 21 click 1
    sleep 1
    xdotool key Down
    sleep 0.5
    xdotool key Return
    sleep 1
    xdotool mousemove --window "$window" 137 252 click 1
    sleep 2
    xdotool mousemove --window "$window" 137 252 click 1
    for _ in $(seq 60); do
      summary=$(cd "$unix" && wine station-records.exe --include-simulated summary 2>&1 | tr -d '\r') || true
      passed=$(awk 'NR > 1 { n += $4 } END { print n + 0 }' <<<"$summary")
      ((passed >= 1)) && break
      sleep 2
    done
  fi
  # Closed again (wait-window closes the window it finds) before uninstalling.
  wine build-win/bin/windows_backend_tests.exe --child wait-window \
    "Vostrane USB Manufacturing Set Up" 60000 >/dev/null 2>&1 || true
  wine "$unix/uninstall.exe" /S >/dev/null 2>&1 || true
  # The uninstaller runs on from a copy of itself.
  for _ in $(seq 60); do [ -f "$unix/station.exe" ] || break; sleep 1; done
  echo "=== Windows under Wine: installer (station-setup.exe)"
  echo "  installed silently, Start-menu entry made, station started on the demo data (--board=sim)"
  if ((status == 0)); then
    echo "  main window caption \"Vostrane USB Manufacturing Set Up\" seen"
  else
    echo "  main window caption NOT seen (status $status)"
  fi
  if [ -f "$records" ] && ((passed == 1)); then
    echo "  one board run on the installed station (variant chosen, Test, Test): passed;" \
      "recorded in %LOCALAPPDATA%\\Dornick Station\\records.sqlite3"
    echo "  installed station-records.exe summary:"
    sed 's/^/    /' <<<"$summary"
  else
    echo "  NO passed run read by station-records.exe from $records; it said: $summary"
    status=1
  fi
  [ ! -f "$unix/station.exe" ] && [ ! -d "$menu" ] || { echo "  uninstall left files"; return 1; }
  echo "  uninstalled"
  wineserver -k 2>/dev/null || true
  return "$status"
}

# The two runs on a private display (see the end).
scratch=${SCRATCH:-}
if [ "${1:-}" = "--windowed" ]; then
  run_windowed
  exit $?
fi
if [ "${1:-}" = "--installed" ]; then
  run_installed
  exit $?
fi

# shellcheck source=windows-toolchains.sh
source scripts/windows-toolchains.sh
if ! find_qt_sdk build-win-qt/toolchains/qt || ! find_mingw_deps build-win-qt/toolchains/deps; then
  echo "=== Windows under Wine: SKIPPED the windowed part (station.exe, window tests, installer)"
  exit 0
fi
qt=$qt_sdk

if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
# Qt's DLLs are built with the shared runtime: the programs use it too.
cmake -S . -B build-win-qt -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DQT_HOST_PATH=/usr \
  -DSTATION_MINGW_STATIC_RUNTIME=OFF -DSTATION_MINGW_STRIP=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON -DSTATION_BENCHMARKS=OFF \
  "-DSTATION_MINGW_DEPS=$mingw_deps"
cmake --build build-win-qt -j"$jobs" --target station station-records forward_runs flashsimple-sim window_shot \
  "${gui_tests[@]}"

# What windeployqt would put beside the programs.
cp "$qt"/bin/*.dll "$bin"/
for plugins in platforms styles imageformats; do
  mkdir -p "$bin/$plugins"
  cp "$qt/plugins/$plugins"/*.dll "$bin/$plugins"/
done

scratch=$(mktemp -d)
cleanup() {
  for prefix in "$scratch"/wine*; do
    [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

# The installer, from a staging folder of what it installs.
stage=build-win-qt/stage
rm -rf "$stage"
mkdir -p "$stage"
cp "$bin/station.exe" "$bin/station-records.exe" "$bin/flashsimple-sim.exe" "$bin"/*.dll "$stage"/
rm -f "$stage/Qt6Test.dll"
cp -r "$bin/platforms" "$bin/styles" "$bin/imageformats" "$stage"/
cp -r demo "$stage/demo"
bash scripts/third-party-licenses.sh "$stage/licenses" windows "$mingw_deps"
makensis -V2 "-DSTAGE=$PWD/$stage" "-DOUTFILE=$PWD/build-win-qt/station-setup.exe" \
  packaging/windows/station.nsi

failed=0
SCRATCH=$scratch xvfb-run -a bash "$0" --windowed || failed=1
SCRATCH=$scratch xvfb-run -a bash "$0" --installed || failed=1
exit "$failed"
