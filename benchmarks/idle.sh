#!/usr/bin/env bash
# Idle cost of the station program: wake-ups per second and CPU share of a
# core, measured over a quiet interval of the real GUI program under Xvfb
# (no board attached: --board=hardware on a machine without the board's USB
# unit), beside a bare Qt window measured the same way on the same display.
#   bash benchmarks/idle.sh [build directory (build)] [seconds (30)]
# Wake-ups are the voluntary context switches of all the process's threads
# (each time a thread went to sleep and so had to be woken again); CPU is
# the time its threads ran (schedstat).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
seconds="${2:-30}"
station="$build/bin/station"
bare="$build/bin/bare_qt_window"
for program in "$station" "$bare"; do
  [ -x "$program" ] || { echo "idle.sh: $program is missing (build it first)" >&2; exit 2; }
done
if [ -z "${INSIDE_XVFB:-}" ]; then
  exec env INSIDE_XVFB=1 xvfb-run -a dbus-run-session -- bash "$0" "$build" "$seconds"
fi

# Sums of the voluntary switches and of the CPU time (ns) of a process's
# threads.
switches() {
  local total=0 n
  for status in /proc/"$1"/task/*/status; do
    n=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$status" 2>/dev/null || echo 0)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {print t + 0}'; }

# No dot in the name: the station drops an extension from its data directory.
data=$(mktemp -d -t stationidleXXXXXX)
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$data"' EXIT
cp demo/*.csv demo/*.a37 "$data"/
pids=()
"$station" "$data" --board=hardware >/dev/null 2>&1 &
pids+=($!)
"$bare" >/dev/null 2>&1 &
pids+=($!)
sleep 5  # start-up done, windows shown

declare -A s0 t0
for pid in "${pids[@]}"; do
  s0[$pid]=$(switches "$pid")
  t0[$pid]=$(cpu_ns "$pid")
done
sleep "$seconds"
printf '%-22s %14s %14s\n' "program" "wake-ups/s" "CPU % of core"
names=("station (idle)" "bare Qt window")
for i in 0 1; do
  pid=${pids[$i]}
  ds=$(( $(switches "$pid") - s0[$pid] ))
  dt=$(( $(cpu_ns "$pid") - t0[$pid] ))
  awk -v n="${names[$i]}" -v ds="$ds" -v dt="$dt" -v s="$seconds" \
    'BEGIN { printf "%-22s %14.1f %14.3f\n", n, ds / s, 100 * dt / 1e9 / s }'
done
