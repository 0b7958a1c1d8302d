#!/usr/bin/env bash
# The windowed part of the Windows runs: station.exe, the substitute flash
# tool and the window tests built with a Qt SDK for MinGW-w64 (build-win-qt),
# the window tests run under Wine in three streams, each on a private X
# display and in a prefix of its own, beside the installer test, a picture of the
# main window drawn by the Windows build (build-win-qt/station-windows.png),
# the staged programs checked (scripts/check-windows-programs.sh), and
# station-setup.exe built with NSIS, installed silently into a folder named
# with ü and 张 in a fresh prefix of a user named with ë, ó and 张, the
# installed demo started from its Start-menu shortcut, a new board (Program,
# the shipped Win32 stand-in tool driven by the station) and a retest run to
# Passed and read back with the installed station-records.exe (the user's
# name and folder in the record), a second station refused, the program
# folder checked unchanged, and uninstalled.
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
    # Labels printed by the Windows build, read back on Linux.
    if bash scripts/test-windows-labels.sh "$bin" "$scratch/labels"; then
      summary+=("labels: PDF decoded, ZPL over TCP to a Linux listener decoded, passed")
    else
      summary+=("labels: FAILED")
      failed=1
    fi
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
# with a window manager: installed into a program folder named with ü and
# 张 by a user whose name holds ë, ó and 张 (both outside the ANSI code
# page), started from its Start-menu shortcuts (through Wine's start, as the
# desktop starts a .lnk file), a new board (Program) and a retest run to
# Passed on the demo with the shipped Win32 stand-in flash tool and no hand
# on its buttons, the names read back from the record, pictures of the
# Records window and of the refusal of a second station on the same data
# folder (both name the user's folder), nothing in the program's folder
# changed, and the uninstaller keeping the data.
run_installed() {
  # Wine names the Windows user, and makes the profile folder, after USER
  # when the prefix is made; it reads the Unix names and the environment in
  # the locale's character set.
  local user='Zoë Wójcik 张伟'
  export USER=$user LOGNAME=$user LC_ALL=C.UTF-8
  new_wine_prefix "$scratch/wine-install"
  local began=$SECONDS status=0
  fail() { echo "  FAILED: $*"; status=1; }
  openbox >/dev/null 2>&1 &
  local wm=$!
  local target='C:\Prüfplatz 张\Station Linie 1' unix
  # NSIS takes /D= only last on its command line and unquoted, and Wine
  # quotes an argument holding a space: cmd passes the line on as it stands.
  wine cmd /c "$(winepath -w build-win-qt/station-setup.exe) /S /D=$target" >/dev/null 2>&1
  unix=$(winepath -u "$target")
  [ -f "$unix/station.exe" ] && [ -f "$unix/flashsimple-win32.exe" ] &&
    [ -f "$unix/platforms/qwindows.dll" ] && [ -f "$unix/demo/Dornick.csv" ] ||
    { echo "installer: files missing in $unix"; kill "$wm"; return 1; }
  [ ! -e "$unix/flashsimple-sim.exe" ] || fail "the Qt stand-in tool was installed"
  local menu data local_app
  menu=$(winepath -u 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Dornick Station')
  data='C:\ProgramData\Dornick Station\Line'
  # The user's profile in the prefix (cmd's echo would print it in the OEM
  # code page).
  local_app="$WINEPREFIX/drive_c/users/$user/AppData/Local"
  echo "=== Windows under Wine: installer (station-setup.exe)"
  echo "  installed in $target by the user $user"
  [ -d "$local_app" ] || fail "no profile folder named after the user: $(ls "$WINEPREFIX/drive_c/users")"

  # The uninstall entry and the main shortcut's data folder, from the
  # registry exported in Unicode (reg query prints in the OEM code page).
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DornickStation' entry
  wine regedit /E "$(winepath -w "$scratch/entry.reg")" "${key/HKLM/HKEY_LOCAL_MACHINE}" >/dev/null 2>&1
  entry=$(iconv -f UTF-16 -t UTF-8 "$scratch/entry.reg" 2>/dev/null | tr -d '\r') || true
  local value name text
  for value in "DisplayVersion=$version" "Publisher=Vostrane Labs" \
    "DisplayIcon=\"$target\\station.exe\",0" "InstallLocation=$target" "DataFolder=$data"; do
    name=${value%%=*} text=${value#*=}
    text=${text//\\/\\\\}
    grep -qF "\"$name\"=\"${text//\"/\\\"}\"" <<<"$entry" || fail "uninstall entry lacks $name $value"
  done
  [ -d "$(winepath -u "$data")" ] || fail "no data folder $data"
  local main_link
  main_link=$(python3 scripts/shell-link.py "$menu/Dornick Station.lnk") || true
  grep -qxF "arguments=\"$data\"" <<<"$main_link" && grep -qxF "working_dir=$data" <<<"$main_link" ||
    fail "the main shortcut does not pass \"$data\": $main_link"
  echo "  uninstall entry: version $version, publisher Vostrane Labs, icon, the program folder; main shortcut passes \"$data\""

  # What is in the program's folder, to compare after the runs.
  local listing=$scratch/install-before.txt
  (cd "$unix" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$listing"

  # The demo shortcut: what it starts, in the link's own (Unicode) strings.
  local demo="$menu/Dornick Station demo (simulated board).lnk" link start_link window=""
  link=$(python3 scripts/shell-link.py "$demo") || true
  grep -qxF "working_dir=$target" <<<"$link" && grep -qxF "arguments=demo --board=sim" <<<"$link" &&
    grep -qxF "icon=$target\\station.exe" <<<"$link" || fail "the demo shortcut holds $link"
  # Wine's shell writes the link's LinkInfo path in the ANSI code page only,
  # and starts a link by that path when it has one: 张 has become "?" there
  # and Wine stops at "Invalid name.". The Windows shell writes the path in
  # Unicode too and starts by that. So the shortcut is started as Windows
  # would start it: a copy without the LinkInfo, which Wine then starts by
  # the link's item ID list (with its Unicode names) and its strings.
  start_link=$demo
  if ! grep -qxF "link_info_path=$target\\station.exe" <<<"$link"; then
    start_link="$scratch/${demo##*/}"
    python3 scripts/shell-link.py "$demo" --without-link-info "$start_link" >/dev/null
    echo "  the shortcut's LinkInfo path as Wine wrote it: $(sed -n 's/^link_info_path=//p' <<<"$link")" \
      "(the ANSI code page); started by its ID list"
  fi
  timeout 60 wine start /unix "$start_link" >/dev/null 2>&1 || true
  window=$(wait_window "^Vostrane USB Manufacturing Set Up$" 90) || true
  if [ -z "$window" ]; then
    fail "no main window from the demo shortcut"
  else
    echo "  station started from the shortcut \"Dornick Station demo (simulated board)\""
    # Wine names a process after its command line.
    pgrep -fa station.exe | grep -qF "$target\\station.exe" ||
      fail "the station runs from elsewhere: $(pgrep -fa station.exe)"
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
      shot root build-win-qt/installed-station-passed.png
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
    # The Records window names the record file in the user's profile:
    # Next, then "Advanced" (the Serial Numbers group), then "Records".
    xdotool mousemove --window "$window" 51 252 click 1
    for _ in $(seq 30); do visible PassedForm || break; sleep 1; done
    xdotool mousemove --window "$window" 728 256 click 1
    sleep 2
    xdotool mousemove --window "$window" 377 322 click 1
    local records_window
    if records_window=$(wait_window "^Records$" 30); then
      sleep 2  # the first paint
      # "Include simulated runs": the demo's two.
      xdotool mousemove --window "$records_window" 157 22 click 1
      sleep 2
      shot "$records_window" build-win-qt/installed-records-window.png
    else
      fail "no Records window"
    fi
    # A second station on the same data folder is refused with a message
    # that names the folder (the user's copy of the demo).
    timeout 60 wine start /unix "$start_link" >/dev/null 2>&1 || true
    local refused
    if refused=$(wait_window "^Station already running$" 60) && xdotool search --onlyvisible --name "^Vostrane USB Manufacturing Set Up$" >/dev/null; then
      sleep 2  # the first paint
      shot "$refused" build-win-qt/installed-refused.png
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
  passed=$(occurrences '"verdict":"passed"' "$runs")
  newboard=$(occurrences '"sequence":"new board"' "$runs")
  if ((passed == 2 && newboard == 1)) && grep -q '"sequence":"retest"' <<<"$runs"; then
    echo "  recorded: 2 runs passed (\"new board\" and \"retest\"), read by the installed station-records.exe"
  else
    fail "the records hold $passed passed runs, $newboard new boards: $runs"
  fi
  # The names in the record: the operator's account, and the user's copy
  # of the demo in the log (the lines the log window showed), in JSON (a
  # backslash doubled).
  local demo_copy='C:\users\'"$user"'\AppData\Local\Dornick Station\demo' account serials
  local serial_file="$demo_copy\\Serial.csv"
  account=$(occurrences "\"operator_account\":\"$user\"" "$runs")
  serials=$(occurrences "\"Get Serial from ${serial_file//\\/\\\\}\"" "$runs")
  if ((account == 2 && serials == 1)); then
    echo "  recorded: the operator's account \"$user\" in both runs; the log reads the serial numbers from $serial_file"
  else
    fail "the records name the operator \"$user\" in $account runs, and $serial_file $serials times: $runs"
  fi
  # Data where Windows wants it: the demo's copy and the tool's settings in
  # the user's folder, nothing changed in the program's folder.
  [ -f "$local_app/Dornick Station/demo/Serial.csv" ] &&
    grep -q "DN-2010" <(tail -2 "$local_app/Dornick Station/demo/Serial.csv") ||
    fail "no serial number in the user's copy of the demo data"
  grep -qxF "FLASHFile=$demo_copy\\kelpausb.a37" <(tr -d '\r' 2>/dev/null <"$local_app/FLASHSimple/FLASHSimpleSettings.sfp") ||
    fail "no FLASHSimpleSettings.sfp naming $demo_copy\\kelpausb.a37 in %LOCALAPPDATA%\\FLASHSimple"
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

# shot WINDOW FILE: a PNG of the window (root: the whole screen).
shot() {
  local which=(-id "$1")
  [ "$1" = root ] && which=(-root)
  xwd "${which[@]}" -silent | xwdtopnm 2>/dev/null | pnmtopng >"$2"
}

# occurrences STRING TEXT: how often STRING is in TEXT (0 as well: grep's
# status for no match would end the script under pipefail).
occurrences() { grep -oF -- "$1" <<<"$2" | wc -l || true; }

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
if ! find_qt_sdk build-win-qt/toolchains/qt || ! find_mingw_deps build-win-qt/toolchains/deps ||
  ! find_zint_proton build-win-qt/toolchains/zint-proton; then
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
  "-DSTATION_MINGW_DEPS=$mingw_deps" "-DSTATION_ZINT_PREFIX=$zint_proton" \
  "-DQT_ADDITIONAL_PACKAGES_PREFIX_PATH=$zint_proton"
grep -q "^STATION_LABEL_PRINT:INTERNAL=ON" build-win-qt/CMakeCache.txt ||
  { echo "=== Windows under Wine: FAILED: the Windows build has no label printing"; exit 1; }
# The same prefix holds Qpid Proton: a station without the bus is a fault.
grep -q "^STATION_FACTORY_BUS:INTERNAL=ON" build-win-qt/CMakeCache.txt ||
  { echo "=== Windows under Wine: FAILED: the Windows build has no factory bus (Qpid Proton)"; exit 1; }
cmake --build build-win-qt -j"$jobs" --target station station-records forward_runs flashsimple-sim \
  flashsimple-win32 window_shot station-script \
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
# and the DLLs they load, nothing else (the image plugins and Qt Test are
# not needed; Qt Print Support and zint print the labels, Qpid Proton's
# C++ binding with its core and proactor carries the factory bus).
stage=build-win-qt/stage
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles"
cp "$bin/station.exe" "$bin/station-records.exe" "$bin/flashsimple-win32.exe" "$stage"/
for dll in Qt6Core Qt6Gui Qt6Widgets Qt6Charts Qt6PrintSupport libgcc_s_seh-1 libstdc++-6 \
  libwinpthread-1 sqlite3 libpq libssl-3-x64 libcrypto-3-x64 libzint libqpid-proton-cpp \
  libqpid-proton-core libqpid-proton-proactor; do
  cp "$bin/$dll.dll" "$stage"/
done
cp "$bin"/platforms/*.dll "$stage/platforms"/
cp "$bin"/styles/*.dll "$stage/styles"/
cp -r "$bin/fonts" "$stage/fonts"
cp -r demo "$stage/demo"
bash scripts/third-party-licenses.sh "$stage/licenses" windows "$mingw_deps" "$zint_proton"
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
