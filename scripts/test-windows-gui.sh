#!/usr/bin/env bash
# The windowed part of the Windows runs: station.exe, the substitute flash
# tool and the window tests built with a Qt SDK for MinGW-w64 (build-win-qt),
# the window tests run under Wine in three streams, each on a private X
# display and in a prefix of its own, beside the installer test, a picture of the
# main window drawn by the Windows build (build-win-qt/station-windows.png),
# the staged programs checked (scripts/check-windows-programs.sh), and
# station-setup.exe built with NSIS, installed silently into a fresh prefix,
# the installed demo started from its Start-menu shortcut, a new board
# (Program, the shipped Win32 stand-in tool driven by the station) and a
# retest run to Passed and read back with the installed station-records.exe,
# a second station refused, the program folder checked unchanged, and
# uninstalled.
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
  operator_keys_test window_fit_test records_window_test station_stop_test)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
# shellcheck source=wine-helpers.sh
source scripts/wine-helpers.sh

# Inside the private display: the window tests of stream STREAM of
# STREAMS (every STREAMS-th of gui_tests), in a prefix of the stream's own.
run_windowed() {
  local stream=$1 streams=$2
  new_wine_prefix "$scratch/wine-tests-$stream"
  local failed=0 name out summary=() i
  for i in "${!gui_tests[@]}"; do
    ((i % streams == stream)) || continue
    name=${gui_tests[i]}
    out=$scratch/$name.txt
    # Qt Test's output does not reach the terminal under Wine: to a file.
    if wine "$bin/$name.exe" -platform windows -o "$out,txt" >/dev/null 2>&1; then :; else
      failed=1
      cat "$out" 2>/dev/null || true
    fi
    summary+=("$name: $(grep -E '^Totals:' "$out" 2>/dev/null || echo 'no result')")
  done
  if ((stream == 0)); then
    # The windows draw under Wine (docs/ has a screen capture: windows-screenshot.sh).
    wine "$bin/window_shot.exe" -platform windows demo build-win-qt/station-windows.png \
      >/dev/null 2>&1 ||
      { echo "window_shot failed"; failed=1; }
  fi
  wineserver -k 2>/dev/null || true
  echo "=== Windows under Wine: window tests (station's Qt windows, -platform windows), $((stream + 1)) of $streams"
  printf '  %s\n' "${summary[@]}"
  return "$failed"
}

# The installed station as an operator meets it, on the private display
# with a window manager: started from its Start-menu shortcuts (through
# Wine's start, as the desktop starts a .lnk file), a new board (Program)
# and a retest run to Passed on the demo with the shipped Win32 stand-in
# flash tool and no hand on its buttons, a second station on the same data
# folder refused, nothing in the program's folder changed, and the
# uninstaller keeping the data.
run_installed() {
  new_wine_prefix "$scratch/wine-install"
  local began=$SECONDS status=0
  fail() { echo "  FAILED: $*"; status=1; }
  openbox >/dev/null 2>&1 &
  local wm=$!
  # No spaces: NSIS takes /D= only unquoted, and Wine quotes an argument with one.
  local target='C:\DornickStation' unix
  wine build-win-qt/station-setup.exe /S "/D=$target" >/dev/null 2>&1
  unix=$(winepath -u "$target")
  [ -f "$unix/station.exe" ] && [ -f "$unix/flashsimple-win32.exe" ] &&
    [ -f "$unix/platforms/qwindows.dll" ] && [ -f "$unix/demo/Dornick.csv" ] ||
    { echo "installer: files missing in $unix"; kill "$wm"; return 1; }
  [ ! -e "$unix/flashsimple-sim.exe" ] || fail "the Qt stand-in tool was installed"
  local menu data local_app
  menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Dornick Station')
  data='C:\ProgramData\Dornick Station\Line'
  local_app=$(winepath -u "$(wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')")
  echo "=== Windows under Wine: installer (station-setup.exe)"

  # The uninstall entry and the main shortcut's data folder.
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DornickStation' entry
  # reg separates name, type and value with four spaces: tabs here.
  entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r' | sed 's/    /\t/g')
  local value
  for value in "DisplayVersion	REG_SZ	$version" "Publisher	REG_SZ	Vostrane Labs" \
    "DisplayIcon	REG_SZ	\"$target\\station.exe\",0" "DataFolder	REG_SZ	$data"; do
    grep -qF "$value" <<<"$entry" || fail "uninstall entry lacks ${value//	/ }"
  done
  [ -d "$(winepath -u "$data")" ] || fail "no data folder $data"
  strings -el "$menu/Dornick Station.lnk" | grep -qF "\"$data\"" ||
    fail "the main shortcut does not pass \"$data\""
  echo "  uninstall entry: version $version, publisher Vostrane Labs, icon; main shortcut passes \"$data\""

  # What is in the program's folder, to compare after the runs.
  local listing=$scratch/install-before.txt
  (cd "$unix" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$listing"

  local demo="$menu/Dornick Station demo (simulated board).lnk" window=""
  wine start /unix "$demo" >/dev/null 2>&1
  window=$(wait_window "^Vostrane USB Manufacturing Set Up$" 90) || true
  if [ -z "$window" ]; then
    fail "no main window from the demo shortcut"
  else
    echo "  station started from the shortcut \"Dornick Station demo (simulated board)\""
    sleep 3  # the first paint
    # The second variant (DN-2010, USB powered: the simulated board's kind),
    # chosen in the list at the top right, then Program.
    xdotool mousemove --window "$window" 700 21 click 1
    sleep 1
    xdotool key Down
    sleep 0.5
    xdotool key Return
    sleep 1
    local t0=$SECONDS
    xdotool mousemove --window "$window" 51 252 click 1
    # The station drives the tool; the operator clicks Next (where Program
    # was) when the station asks for it: clicked while no tool window is
    # up, so a click never lands on the tool.
    if wait_passed "$window" 51 252 150; then
      echo "  new board (Program): Passed in $((SECONDS - t0)) s, the shipped flash tool driven by the station"
      [ -n "${INSTALLED_SHOT:-}" ] && { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$INSTALLED_SHOT"; }
      # Next: the first row again; then the retest, Test twice.
      xdotool mousemove --window "$window" 51 252 click 1
      for _ in $(seq 30); do visible PassedForm || break; sleep 1; done
      sleep 1
      t0=$SECONDS
      xdotool mousemove --window "$window" 137 252 click 1
      sleep 2
      xdotool mousemove --window "$window" 137 252 click 1
      if wait_passed "$window" 0 0 90; then
        echo "  retest (Test): Passed in $((SECONDS - t0)) s"
      else
        fail "the retest did not pass"
      fi
    else
      fail "the new board did not pass"
    fi
    # A second station on the same data folder is refused with a message.
    wine start /unix "$demo" >/dev/null 2>&1
    if wait_window "^Station already running$" 60 >/dev/null && xdotool search --onlyvisible --name "^Vostrane USB Manufacturing Set Up$" >/dev/null; then
      echo "  a second start on the same data folder: refused (\"Station already running\"), the first runs on"
    else
      fail "a second station on the same data folder was not refused"
    fi
  fi
  # Both closed as a user closes them.
  wine taskkill /im station.exe >/dev/null 2>&1 || true
  for _ in $(seq 30); do visible "Vostrane USB Manufacturing Set Up" || break; sleep 1; done

  # The record of both runs, read by the installed station-records.exe.
  local runs passed newboard
  runs=$(cd "$unix" && wine station-records.exe export --format json 2>/dev/null | tr -d '\r') || true
  passed=$(grep -o '"verdict":"passed"' <<<"$runs" | wc -l)
  newboard=$(grep -o '"sequence":"new board"' <<<"$runs" | wc -l)
  if ((passed == 2 && newboard == 1)) && grep -q '"sequence":"retest"' <<<"$runs"; then
    echo "  recorded: 2 runs passed (\"new board\" and \"retest\"), read by the installed station-records.exe"
  else
    fail "the records hold $passed passed runs, $newboard new boards: $runs"
  fi
  # Data where Windows wants it: the demo's copy and the tool's settings in
  # the user's folder, nothing changed in the program's folder.
  [ -f "$local_app/Dornick Station/demo/Serial.csv" ] &&
    grep -q "DN-2010" <(tail -2 "$local_app/Dornick Station/demo/Serial.csv") ||
    fail "no serial number in the user's copy of the demo data"
  grep -qi '^FLASHFile=.*kelpausb.a37' "$local_app/FLASHSimple/FLASHSimpleSettings.sfp" 2>/dev/null ||
    fail "no FLASHSimpleSettings.sfp naming the image in %LOCALAPPDATA%\\FLASHSimple"
  if diff <(cat "$listing") <(cd "$unix" && find . -type f -print0 | sort -z | xargs -0 sha256sum); then
    echo "  program folder unchanged after the runs ($(wc -l <"$listing") files, SHA-256 before and after);" \
      "demo data and FLASHSimpleSettings.sfp in %LOCALAPPDATA%"
  else
    fail "the program folder changed"
  fi

  wine "$unix/uninstall.exe" /S >/dev/null 2>&1 || true
  # The uninstaller runs on from a copy of itself: until the folder and
  # the entry have gone.
  for _ in $(seq 90); do
    [ ! -e "$unix" ] && ! wine reg query "$key" >/dev/null 2>&1 && break
    sleep 1
  done
  if [ ! -e "$unix" ] && [ ! -d "$menu" ] && ! wine reg query "$key" >/dev/null 2>&1 &&
    [ -d "$(winepath -u "$data")" ] && [ -f "$local_app/Dornick Station/records.sqlite3" ]; then
    echo "  uninstalled: program folder, menu and entry removed; data folder and records kept"
  else
    fail "uninstall left the program or removed the data"
  fi
  kill "$wm" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  echo "  installer test: $((SECONDS - began)) s"
  return "$status"
}

# visible NAME: a window of that exact name is shown.
visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# wait_passed WINDOW X Y SECONDS: waits until the Passed notice shows,
# clicking (X, Y) of the main window now and then (0 0: no clicks) while no
# window of the flash tool is up; fails on the Failed notice or the time.
wait_passed() {
  local window=$1 x=$2 y=$3 end=$((SECONDS + $4))
  while ((SECONDS < end)); do
    visible PassedForm && return 0
    visible RejectForm && return 1
    if ((x > 0)) && ! xdotool search --onlyvisible --name '^(FLASH|Operation messages)' >/dev/null 2>&1; then
      xdotool mousemove --window "$window" "$x" "$y" click 1
    fi
    sleep 2
  done
  return 1
}

# The runs on a private display (see the end). READY, when set, is a file
# made once the display is up.
scratch=${SCRATCH:-}
if [ "${1:-}" = "--windowed" ] || [ "${1:-}" = "--installed" ]; then
  [ -z "${READY:-}" ] || : >"$READY"
fi
if [ "${1:-}" = "--windowed" ]; then
  run_windowed "$2" "$3"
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
  -DSTATION_MINGW_STATIC_RUNTIME=OFF -DSTATION_MINGW_STRIP=ON -DSTATION_DEBUG_INFO=0 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTATION_WERROR=ON -DSTATION_BENCHMARKS=OFF \
  "-DSTATION_MINGW_DEPS=$mingw_deps"
cmake --build build-win-qt -j"$jobs" --target station station-records forward_runs flashsimple-sim \
  flashsimple-win32 window_shot \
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

# The installer, from a staging folder of what it installs: the programs
# and the DLLs they load, nothing else (the image plugins, Qt Test and Qt
# Print Support are not needed).
stage=build-win-qt/stage
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$bin/station.exe" "$bin/station-records.exe" "$bin/flashsimple-win32.exe" "$stage"/
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Charts libgcc_s_seh-1 libstdc++-6 libwinpthread-1 \
  sqlite3 libpq libssl-3-x64 libcrypto-3-x64; do
  cp "$bin/$dll.dll" "$stage"/
done
cp "$bin"/platforms/*.dll "$stage/platforms"/
cp "$bin"/styles/*.dll "$stage/styles"/
cp -r demo "$stage/demo"
bash scripts/third-party-licenses.sh "$stage/licenses" windows "$mingw_deps"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win-qt/CMakeCache.txt)
makensis -V2 "-DSTAGE=$PWD/$stage" "-DOUTFILE=$PWD/build-win-qt/station-setup.exe" \
  "-DVERSION=$version" "-DICON=$PWD/packaging/windows/station.ico" packaging/windows/station.nsi
bash scripts/check-windows-programs.sh "$stage" "$version"

# The window tests in three streams and the installer test beside them, each
# on a display and in a Wine prefix of its own: they mostly wait on
# windows, so together they take about as long as the longest. A stream
# starts once the one before has its display (xvfb-run -a gives two that
# start at once the same free display); their output is shown in turn
# when all have ended.
streams=3
pids=()
# start_stream LOG COMMAND...: COMMAND in the background, its output in LOG;
# returns once its display is up (or it ended, or 60 s passed).
start_stream() {
  local log=$1 end=$((SECONDS + 60))
  shift
  READY=$log.ready "$@" >"$log" 2>&1 &
  pids+=($!)
  while [ ! -e "$log.ready" ] && kill -0 "$!" 2>/dev/null && ((SECONDS < end)); do sleep 0.2; done
}
for ((stream = 0; stream < streams; stream++)); do
  start_stream "$scratch/windowed-$stream.log" env SCRATCH="$scratch" \
    xvfb-run -a bash "$0" --windowed "$stream" "$streams"
done
start_stream "$scratch/installed.log" env SCRATCH="$scratch" version="$version" \
  xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" --installed
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
for ((stream = 0; stream < streams; stream++)); do
  cat "$scratch/windowed-$stream.log"
done
cat "$scratch/installed.log"
exit "$failed"
