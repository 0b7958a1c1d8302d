#!/usr/bin/env bash
# Peak memory of the scripted station over fifty new boards against one:
# nothing the station or its simulated bench keeps may grow with the number
# of boards.
#   bash benchmarks/scripted_memory.sh [build directory (build)]
set -euo pipefail
cd "$(dirname "$0")/.."
tool="${1:-build}/bin/station-script"
[ -x "$tool" ] || { echo "scripted_memory.sh: $tool is missing (build it first)" >&2; exit 2; }

peak_kb() {
  local out
  out=$(mktemp)
  /usr/bin/time -f %M -o "$out" "$tool" --quiet "$1" >/dev/null
  cat "$out"
  rm -f "$out"
}
one=$(peak_kb benchmarks/scenarios/one_new_board.scn)
fifty=$(peak_kb benchmarks/scenarios/fifty_new_boards.scn)
awk -v one="$one" -v fifty="$fifty" 'BEGIN {
  printf "%-12s %12s\n", "boards", "peak kB"
  printf "%-12s %12d\n", "1", one
  printf "%-12s %12d\n", "50", fifty
  printf "50 boards use %+.1f %% of one board'"'"'s peak memory\n", 100 * (fifty - one) / one
}'
