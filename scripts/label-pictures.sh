#!/usr/bin/env bash
# The pictures of docs/labels.md, made from real runs: the scripted station
# runs a passed and a failed board (their records in its temporary folder),
# station-records prints each run's label as a PDF (drawn by pdftoppm) and
# as ZPL to a loopback listener (drawn by zpl-renderer-js, installed in the
# build tree by the label tests' set-up).
# Usage: scripts/label-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=docs
bash tests/labels/install_zpl_renderer.sh "$build/npm" >/dev/null
export NODE_PATH=$PWD/$build/npm/node_modules QT_QPA_PLATFORM=offscreen

picture() { # SCENARIO NAME
  local folder db id port zpl
  folder=$("$build/bin/station-script" --keep "tests/scenarios/$1.scn" | sed -n 's/^temporary folder: //p')
  db=$folder/records.sqlite3
  id=$("$build/bin/station-records" --db "$db" --include-simulated export --format json |
    python3 -c 'import json, sys; print(json.load(sys.stdin)[-1]["id"])')
  "$build/bin/station-records" --db "$db" label "$id" --pdf "$folder/$2.pdf" 2>/dev/null
  pdftoppm -r 150 -png -singlefile "$folder/$2.pdf" "$out/$2-pdf"
  zpl=$folder/$2.zpl
  # One connection taken and kept, as a label printer's raw port would.
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  python3 - "$port" "$zpl" <<'PY' &
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(1)
c, _ = s.accept()
data = b""
while chunk := c.recv(65536):
    data += chunk
open(sys.argv[2], "wb").write(data)
PY
  local listener=$!
  for _ in $(seq 50); do
    "$build/bin/station-records" --db "$db" label "$id" --zpl "127.0.0.1:$port" >/dev/null 2>&1 && break
    sleep 0.1
  done
  wait "$listener"
  # The label's size in the printer's whole dots per millimetre (8 at 203 dpi).
  local width height
  width=$(sed -n 's/^\^PW//p' "$zpl")
  height=$(sed -n 's/^\^LL//p' "$zpl")
  node tests/labels/render_zpl.js "$zpl" "$out/$2-zpl.png" "$(python3 -c "print($width / 8)")" \
    "$(python3 -c "print($height / 8)")" 8
  rm -rf "$folder"
}

picture good_full_unit_retest label-serial
picture fail_no_hopper label-reject
ls -l "$out"/label-*.png
