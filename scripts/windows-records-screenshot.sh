#!/usr/bin/env bash
# A screen capture of station.exe's Records window under Wine
# (docs/records-window-windows.png): forward_runs.exe, the Windows station's
# recording on the simulated bench, records a few board runs (every fourth
# with no hopper, so failing) into a records file; station.exe is started
# on the demo data with that file, "Advanced" and then "Records" clicked
# (xdotool, at the buttons' places in the main window), and the Records
# window captured. Uses what scripts/test-windows-gui.sh built in
# build-win-qt. Needs xdotool, xwd (x11-apps) and netpbm.
# usage: scripts/windows-records-screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/records-window-windows.png}")
bin=build-win-qt/bin
main_title="Vostrane USB Manufacturing Set Up"

if [ "${2:-}" = "--inside" ]; then
  scratch=$(mktemp -d)
  export WINEPREFIX=$scratch/wine WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
  wineboot -i >/dev/null 2>&1
  wineserver -w
  records=$(winepath -w "$scratch/records.sqlite3")
  wine "$bin/forward_runs.exe" "$records" 11 4 >/dev/null 2>&1 || { echo "forward_runs failed"; exit 1; }
  (cd "$bin" && wine station.exe demo --board=sim "--records=$records" >/dev/null 2>&1 &)
  window=
  for _ in $(seq 90); do
    window=$(xdotool search --name "^$main_title" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 1
  done
  [ -n "$window" ] || { echo "no main window"; exit 1; }
  sleep 3
  # "Advanced" shows the Serial Numbers group; "Records" is in it.
  xdotool mousemove --window "$window" 728 256 click 1
  sleep 2
  xdotool mousemove --window "$window" 377 322 click 1
  records_window=
  for _ in $(seq 30); do
    records_window=$(xdotool search --name "Records" 2>/dev/null | grep -v "^$window\$" | head -1) &&
      [ -n "$records_window" ] && break
    sleep 1
  done
  [ -n "$records_window" ] || { echo "no Records window"; exit 1; }
  sleep 4  # the first paint
  xwd -id "$records_window" -silent >"$scratch/records.xwd"
  xwdtopnm "$scratch/records.xwd" 2>/dev/null | pnmtopng >"$out"
  exit 0
fi

[ -f "$bin/station.exe" ] && [ -f "$bin/forward_runs.exe" ] ||
  { echo "build station.exe and forward_runs.exe first (scripts/test-windows-gui.sh)"; exit 1; }
xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$out" --inside
echo "wrote $out"
