#!/usr/bin/env bash
# Screen captures of the Windows installer's pages and of the installed
# station after a new board passed, under Wine on a private X display with a
# window manager (openbox), for docs/:
#   installer-licence.png, installer-program-folder.png,
#   installer-data-folder.png, installer-done.png, uninstaller-details.png
#     station-setup.exe (built by scripts/test-windows-gui.sh) run by hand:
#     each page captured, then Return (its default button) pressed;
#   installed-station-passed.png, installed-records-window.png,
#   installed-refused.png
#     the installer test of scripts/test-windows-gui.sh (installed into
#     C:\Prüfplatz 张\Station Linie 1 by the user Zoë Wójcik 张伟, started
#     from its Start-menu shortcut): the screen at the Passed notice of the
#     new board, the Records window after the retest, and the message that
#     refuses a second station.
# Needs xwd (x11-apps), netpbm, xdotool and openbox; usage:
#   scripts/windows-installer-screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
# shellcheck source=wine-helpers.sh
source scripts/wine-helpers.sh
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="

# capture NAME FILE: the window of that title.
capture() {
  local id
  id=$(wait_window "$1" 60) || { echo "no window \"$1\"" >&2; return 1; }
  sleep 2  # the page's paint
  xwd -silent -id "$id" | xwdtopnm 2>/dev/null | pnmtopng >"$out/$2"
  echo "wrote $out/$2"
  timeout 5 xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
}

if [ "${2:-}" = "--inside" ]; then
  scratch=$(mktemp -d)
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
  new_wine_prefix "$scratch/wine"
  openbox >/dev/null 2>&1 &
  setup="Dornick production test station Setup"
  (wine build-win-qt/station-setup.exe >/dev/null 2>&1 &)
  for page in installer-licence installer-program-folder installer-data-folder; do
    capture "$setup" "$page.png"
    xdotool key Return
    sleep 2
  done
  # The installation runs; its last page says it is complete.
  sleep 15
  capture "$setup" installer-done.png
  xdotool key Return
  sleep 3
  unix=$(winepath -u 'C:\Program Files\Dornick Station')
  (wine "$unix/uninstall.exe" >/dev/null 2>&1 &)
  capture "Dornick production test station Uninstall" uninstaller-confirm.png >/dev/null
  xdotool key Return
  # The message saying what is kept (Wine leaves its text unpainted under
  # Xvfb, so it is answered unseen), then the uninstaller's details, which
  # list the same.
  for _ in $(seq 60); do
    (($(xdotool search --onlyvisible --name "Uninstall\$" 2>/dev/null | wc -l) >= 2)) && break
    sleep 1
  done
  sleep 2
  xdotool key Return
  sleep 2
  xdotool key alt+d
  capture "Dornick production test station Uninstall" uninstaller-details.png
  xdotool key Return
  exit 0
fi

[ -f build-win-qt/station-setup.exe ] || { echo "build the installer first (scripts/test-windows-gui.sh)"; exit 1; }
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1400x900x24" bash "$0" "$out" --inside
rm -f "$out/uninstaller-confirm.png"
# The installed station: the installer test, which takes its pictures.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win-qt/CMakeCache.txt)
rm -f build-win-qt/installed-*.png
status=0
SCRATCH=$scratch version=$version \
  xvfb-run -a -s "-screen 0 1400x900x24" bash scripts/test-windows-gui.sh --installed || status=$?
for picture in installed-station-passed installed-records-window installed-refused; do
  [ -f "build-win-qt/$picture.png" ] || { echo "no picture build-win-qt/$picture.png"; exit 1; }
  pnmcrop <(pngtopnm "build-win-qt/$picture.png") 2>/dev/null | pnmtopng >"$out/$picture.png"
  echo "wrote $out/$picture.png"
done
exit "$status"
