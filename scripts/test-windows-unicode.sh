#!/usr/bin/env bash
# Names outside the ANSI code page, under Wine: the scripted station and
# station-records copied into a folder named with ü and 张, run by a user
# whose name holds ë, ó and 张 (Wine names the Windows user, and makes the
# profile folder, after USER). A board runs to Passed through the retest
# twice; station-records reads the records file in the user's profile back
# as CSV, and the records file's folder must name the user byte for byte
# (the record's operator names the scripted station, not the account); the
# account the station reads from the system must be the user's name, byte
# for byte (core_tests' OsAccountTest). Needs build-win
# (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

user='Zoë Wójcik 张伟'
folder='Prüfplatz 张\Station Linie 1'
bin=build-win/bin
scratch=$(mktemp -d)
export USER=$user LOGNAME=$user
# Wine reads the Unix names and environment in the locale's character set.
export LC_ALL=C.UTF-8
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# shellcheck source=wine-helpers.sh
source scripts/wine-helpers.sh
new_wine_prefix "$scratch/wine"

install="$WINEPREFIX/drive_c/${folder//\\//}"
mkdir -p "$install/scenario"
cp "$bin/station-script.exe" "$bin/station-records.exe" "$install"/
cp "$bin"/*.dll "$install"/ 2>/dev/null || true
cp -r tests/scenarios/data "$install/scenario/data"
cp tests/scenarios/records_good_retest.scn "$install/scenario"/

echo "=== Windows under Wine: a folder and a user outside the code page"
echo "  installed in C:\\$folder, run by $user"
status=0
python3 tests/records/export_check.py --emulator wine \
  --script "C:\\$folder\\station-script.exe" --records "C:\\$folder\\station-records.exe" \
  --scenario "C:\\$folder\\scenario\\records_good_retest.scn" --rows 2 \
  --expect "operator_account=station-script" --expect verdict=passed --expect board_backend=simulated \
  --temp-holds "\\users\\$user\\" >"$scratch/out.txt" 2>&1 || status=$?
if ((status == 0)); then
  grep -E "^ok: " "$scratch/out.txt" | sed 's/^/  /'
else
  cat "$scratch/out.txt"
fi
# The account as the station reads it (GetUserNameW), compared with the
# name Wine was given.
account=0
STATION_EXPECT_OS_ACCOUNT=$user wine "$bin/core_tests.exe" --gtest_filter='OsAccountTest.*' \
  >"$scratch/account.txt" 2>&1 || account=$?
if ((account == 0)) && grep -q '^\[  PASSED  \] 1 test' "$scratch/account.txt" &&
  ! grep -q SKIPPED "$scratch/account.txt"; then
  echo "  ok: the OS account reads back as '$user'"
else
  cat "$scratch/account.txt"
  status=1
fi
exit "$status"
