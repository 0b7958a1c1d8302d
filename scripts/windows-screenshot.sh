#!/usr/bin/env bash
# A screen capture of station.exe running under Wine on the demo data with
# the simulated board (docs/station-windows.png): the program as built by
# scripts/test-windows-gui.sh (build-win-qt), started in a fresh prefix on a
# private X display, the display captured after the windows have settled.
# There is no window manager, so the windows have no frames.
# Needs xwd (x11-apps) and netpbm; usage: scripts/windows-screenshot.sh [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/station-windows.png}")

if [ "${2:-}" = "--inside" ]; then
  scratch=$(mktemp -d)
  export WINEPREFIX=$scratch/wine WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
  wineboot -i >/dev/null 2>&1
  wineserver -w
  (cd build-win-qt/bin && wine station.exe demo --board=sim >/dev/null 2>&1 &)
  for _ in $(seq 60); do
    xwininfo -root -tree | grep -q '"Vostrane USB Manufacturing Set Up"' && break
    sleep 1
  done
  sleep 5  # the first paint
  xwd -root -silent >"$scratch/screen.xwd"
  xwdtopnm "$scratch/screen.xwd" 2>/dev/null | pnmcrop 2>/dev/null | pnmtopng >"$out"
  exit 0
fi

[ -f build-win-qt/bin/station.exe ] || { echo "build station.exe first (scripts/test-windows-gui.sh)"; exit 1; }
xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$out" --inside
echo "wrote $out"
