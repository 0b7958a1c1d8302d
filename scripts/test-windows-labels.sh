#!/usr/bin/env bash
# Labels printed by the Windows build under Wine and read back on Linux:
# the scripted station (station-script.exe) runs a passed and a failed
# board, station-records.exe prints each run's label as a PDF (drawn by
# pdftoppm, decoded by ZXingReader, read by pdftotext) and as ZPL over TCP
# to a listener on the Linux side of 127.0.0.1 (drawn by zpl-renderer-js
# when npm is there, decoded the same way).
#   test-windows-labels.sh BIN SCRATCH   (WINEPREFIX set, on a display)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$1
scratch=$2
mkdir -p "$scratch"
failed=0
fail() { echo "  labels under Wine: FAILED: $*"; failed=1; }
bash tests/labels/install_zpl_renderer.sh "$(dirname "$bin")/npm" >/dev/null || true
export NODE_PATH=$PWD/$(dirname "$bin")/npm/node_modules

# One connection taken and kept, as a label printer's raw port would: its
# port on the first line of PORTFILE, the bytes into OUT.
listen_once() { # PORTFILE OUT
  python3 - "$1" "$2" <<'PY'
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(1)
s.settimeout(60)
open(sys.argv[1], "w").write("%d\n" % s.getsockname()[1])
c, _ = s.accept()
data = b""
while chunk := c.recv(65536):
    data += chunk
open(sys.argv[2], "wb").write(data)
PY
}

check() { # SCENARIO KIND
  local said folder win id serial part
  said=$(wine "$bin/station-script.exe" --keep "tests/scenarios/$1.scn" 2>/dev/null | tr -d '\r')
  win=$(sed -n 's/^temporary folder: //p' <<<"$said")
  [ -n "$win" ] || { fail "$1: the scripted station named no folder"; return; }
  folder=$(winepath -u "$win" 2>/dev/null)
  read -r id serial part < <(wine "$bin/station-records.exe" --db "$win\\records.sqlite3" \
    --include-simulated export --format json 2>/dev/null |
    python3 -c 'import json, sys; r = json.load(sys.stdin)[-1]
print(r["id"], "%06d" % r["serial_no"] if r["serial_no"] else "-", r["part_number"])')
  [ -n "${id:-}" ] || { fail "$1: no run in its records"; return; }

  local expected=$serial
  [ "$2" = reject ] && expected=$id
  # The PDF, written by the Windows build.
  wine "$bin/station-records.exe" --db "$win\\records.sqlite3" label "$id" --pdf "$win\\$2.pdf" \
    >/dev/null 2>&1 || fail "$1: station-records.exe label --pdf"
  if [ -f "$folder/$2.pdf" ]; then
    pdftoppm -r 300 -png -singlefile "$folder/$2.pdf" "$scratch/$2-pdf"
    ZXingReader -noscale "$scratch/$2-pdf.png" | grep -qF "Text:       \"$expected\"" ||
      fail "$1: the PDF's code is not $expected"
    local text
    text=$(pdftotext "$folder/$2.pdf" - | tr '\n' ' ')
    grep -qF "$part" <<<"$text" || fail "$1: no part number $part in the PDF: $text"
    if [ "$2" = reject ]; then grep -qF "No hopper" <<<"$text" || fail "$1: no reason in: $text"; fi
  else
    fail "$1: no PDF"
  fi

  # ZPL over TCP from Wine to the Linux side.
  rm -f "$scratch/port"
  listen_once "$scratch/port" "$scratch/$2.zpl" &
  local listener=$!
  for _ in $(seq 100); do [ -s "$scratch/port" ] && break; sleep 0.05; done
  wine "$bin/station-records.exe" --db "$win\\records.sqlite3" label "$id" \
    --zpl "127.0.0.1:$(cat "$scratch/port")" >/dev/null 2>&1 || fail "$1: station-records.exe label --zpl"
  wait "$listener" || fail "$1: the listener got nothing"
  grep -q '^\^CI28' "$scratch/$2.zpl" || fail "$1: the ZPL is not UTF-8 (^CI28)"
  if [ -d "$NODE_PATH/zpl-renderer-js" ]; then
    local width height
    width=$(sed -n 's/^\^PW//p' "$scratch/$2.zpl")
    height=$(sed -n 's/^\^LL//p' "$scratch/$2.zpl")
    node tests/labels/render_zpl.js "$scratch/$2.zpl" "$scratch/$2-zpl.png" \
      "$(python3 -c "print($width / 8)")" "$(python3 -c "print($height / 8)")" 8 ||
      fail "$1: zpl-renderer-js"
    ZXingReader -noscale "$scratch/$2-zpl.png" | grep -qF "Text:       \"$expected\"" ||
      fail "$1: the ZPL's code is not $expected"
  else
    echo "  labels under Wine: zpl-renderer-js not installed (no npm): the ZPL is not drawn"
  fi
  rm -rf "$folder"
}

check good_full_unit_retest serial
check fail_no_hopper reject
exit "$failed"
