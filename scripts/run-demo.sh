#!/usr/bin/env bash
# Builds the station and starts it over the demo data directory with the
# simulated board:
#   bash scripts/run-demo.sh [--log] [other station parameters]
# --log also opens the diagnostic log window (the station shows it when it
# has two or more parameters, so this passes a second one). Without a
# display the station runs off screen for STATION_DEMO_SECONDS (10) seconds
# and a picture of its main window is saved to build/demo-main-window.png.
set -euo pipefail
cd "$(dirname "$0")/.."

extra=()
station_args=()
for arg in "$@"; do
  case "$arg" in
    --log) extra+=(log) ;;
    *) station_args+=("$arg") ;;
  esac
done

bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target station flashsimple-sim window_shot

# "demo" names the directory demo beside the program; the build put a copy
# of the repository's demo/ there.
# The station drives the substitute flash tool over the accessibility bus,
# which lives on the session bus: start one when the caller has none.
session=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  session=(dbus-run-session --)
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "${session[@]}" build/bin/station demo "${extra[@]}" --board=sim "${station_args[@]}"
fi

seconds="${STATION_DEMO_SECONDS:-10}"
echo "No display: running the station off screen for ${seconds} s."
rc=0
QT_QPA_PLATFORM=offscreen timeout "$seconds" "${session[@]}" \
  build/bin/station demo "${extra[@]}" --board=sim "${station_args[@]}" || rc=$?
if [ "$rc" -ne 0 ] && [ "$rc" -ne 124 ]; then
  echo "The station ended with exit code $rc." >&2
  exit "$rc"
fi
QT_QPA_PLATFORM=offscreen build/bin/window_shot "$PWD/build/bin/demo" build/demo-main-window.png
echo "The station ran; its main window is pictured in build/demo-main-window.png."
