#!/usr/bin/env bash
# Checks the Windows programs an installer stages (scripts/test-windows-gui.sh):
#   check-windows-programs.sh STAGE VERSION
# - station.exe and flashsimple-win32.exe are windowed programs ("Windows
#   GUI": no console window), station-records.exe a console program
#   ("Windows CUI");
# - the two windowed programs carry the icon and a version resource with
#   VERSION and the publisher;
# - every DLL a staged program or plugin loads is staged or the system's,
#   and every staged DLL is loaded by something staged.
set -euo pipefail
stage=$1
version=$2
objdump=x86_64-w64-mingw32-objdump
system=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
status=0
fail() { echo "  FAILED: $*"; status=1; }

subsystem() { "$objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
for program in station.exe flashsimple-win32.exe; do
  [ "$(subsystem "$stage/$program")" = "(Windows GUI)" ] ||
    fail "$program: $(subsystem "$stage/$program"), not Windows GUI"
  # The resource texts are UTF-16.
  texts=$(strings -el -n 3 "$stage/$program")
  for text in "Vostrane Labs" "$version" "Dornick production test station" "$program"; do
    grep -qF "$text" <<<"$texts" || fail "$program: no \"$text\" in its version resource"
  done
  # The resource types at the top of the tree: RT_GROUP_ICON (0xe) and
  # RT_VERSION (0x10).
  types=$("$objdump" -p "$stage/$program" | sed -n '/The .rsrc Resource Directory section/,$p' |
    grep -E '^[0-9a-f]+   Entry: ID' || true)
  grep -q "ID: 0x00000e," <<<"$types" || fail "$program: no icon resource"
  grep -q "ID: 0x000010," <<<"$types" || fail "$program: no version resource"
done
[ "$(subsystem "$stage/station-records.exe")" = "(Windows CUI)" ] ||
  fail "station-records.exe: $(subsystem "$stage/station-records.exe"), not Windows CUI"

# The DLLs: what is loaded is there, what is there is loaded.
mapfile -t files < <(cd "$stage" && find . -name '*.exe' -o -name '*.dll' | sort)
declare -A staged=() loaded=()
# Plugins (platforms\, styles\) are loaded by Qt by their folder, not imported.
for f in "${files[@]}"; do
  [[ $f == ./*.dll && $f != ./*/* ]] && staged[$(basename "${f,,}")]=1
done
for f in "${files[@]}"; do
  while read -r dll; do
    dll=${dll,,}
    loaded[$dll]=1
    # Not staged: one of the system's own (Wine's builtin set stands for
    # them) or an API set, which the system's loader maps to one.
    [[ $dll == api-ms-win-* ]] && continue
    [ -n "${staged[$dll]:-}" ] || [ -f "$system/$dll" ] ||
      fail "${f#./} loads $dll, which is not installed"
  done < <("$objdump" -p "$stage/$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
done
for dll in "${!staged[@]}"; do
  [ -n "${loaded[$dll]:-}" ] || fail "$dll is installed but nothing loads it"
done
if ((status == 0)); then
  echo "=== Windows programs: station.exe and flashsimple-win32.exe Windows GUI with icon and" \
    "version $version (Vostrane Labs), station-records.exe Windows CUI; ${#staged[@]} DLLs, each loaded"
fi
exit "$status"
