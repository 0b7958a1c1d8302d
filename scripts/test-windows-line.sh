#!/usr/bin/env bash
# A Windows station and a Linux station on one line server: forward_runs
# (tests/line_server) of the Windows build under Wine and of the Linux build
# (build/) record simulated boards and forward them to one throwaway
# PostgreSQL cluster on 127.0.0.1 (password from pgpass files, TLS); the
# server's summary must count the runs of both. station-records.exe then
# reads the file the Windows station wrote. Run by scripts/test-windows.sh
# inside its Wine prefix (WINEPREFIX).
set -euo pipefail
cd "$(dirname "$0")/.."
windows_runs=2
linux_runs=3

if [ ! -f build/CMakeCache.txt ]; then
  msg="no Linux build in build/ (scripts/test.sh makes it)"
  [ "${CI:-}" = "true" ] && { echo "FAILED: $msg"; exit 1; }
  echo "SKIPPED: $msg"
  exit 0
fi
cmake --build build --target forward_runs station-records >/dev/null

dir=$(mktemp -d /tmp/station-line.XXXXXX)
cleanup() {
  sh tests/records/pg_cluster_wine.sh "$dir" remove
  rm -rf "$dir"
}
trap cleanup EXIT
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
echo "$password" >"$dir/password"
sh tests/records/pg_cluster_wine.sh "$dir" init
[ "$(cat "$dir/init.status")" = 0 ] || { echo "the server did not start"; cat "$dir/problem" 2>/dev/null; exit 1; }
port=$(cat "$dir/port")
# The password only in the pgpass files, never on a command line.
export STATION_RECORDS_SERVER="host=127.0.0.1 port=$port dbname=postgres user=station sslmode=require"
line="127.0.0.1:$port:*:station:$password"
(umask 077 && echo "$line" >"$dir/pgpass")
appdata=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")
mkdir -p "$appdata/postgresql"
echo "$line" >>"$appdata/postgresql/pgpass.conf"

status=0
# The line's administrator makes the server's tables; stations only save.
PGPASSFILE=$dir/pgpass build/bin/station-records --server migrate || status=1
PGPASSFILE=$dir/pgpass build/bin/forward_runs "$dir/linux.sqlite3" "$linux_runs" || status=1
bash scripts/wine-run.sh build-win/bin/forward_runs.exe "$(winepath -w "$dir/windows.sqlite3")" \
  "$windows_runs" || status=1
summary=$(PGPASSFILE=$dir/pgpass build/bin/station-records --server --include-simulated summary) || status=1
echo "$summary"
total=$(awk 'NR > 1 { runs += $3 } END { print runs + 0 }' <<<"$summary")
expected=$((windows_runs + linux_runs))
if [ "$total" = "$expected" ]; then
  echo "server summary: $total runs = $windows_runs from Windows + $linux_runs from Linux"
else
  echo "server summary: $total runs, expected $expected"
  status=1
fi
local_summary=$(bash scripts/wine-run.sh build-win/bin/station-records.exe --db \
  "$(winepath -w "$dir/windows.sqlite3")" --include-simulated summary | tr -d '\r') || status=1
local_total=$(awk 'NR > 1 { runs += $3 } END { print runs + 0 }' <<<"$local_summary")
if [ "$local_total" = "$windows_runs" ]; then
  echo "station-records.exe read the Windows station's file: $local_total runs"
else
  echo "station-records.exe read $local_total runs from the Windows station's file:"
  echo "$local_summary"
  status=1
fi
exit "$status"
