#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder above it, so that
# dependencies keep going one way. Usage: check_layers.sh [SRC_DIR]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

# Lowest first. A folder may include its own headers and those of the lines
# below it; folders on one line are peers and include nothing of each other.
# A new folder gets a line here (and a place in docs/architecture.md).
layers=(
  "platform"
  "platform/absent platform/d2xx_loader platform/linux platform/sim platform/windows"
  "records"
  "labels bus"
  "diag"
  "usb"
  "link"
  "station sim"
  "serial flashtool"
  "stages"
  "sequence"
  "records/recorder"
  "label_print"
  "gui"
  "app"
)

declare -A rank
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

failed=0
while IFS= read -r file; do
  folder=${file%/*}
  if [[ -z ${rank[$folder]+set} ]]; then
    echo "$file: folder $folder has no layer in $0"
    failed=1
    continue
  fi
  while IFS= read -r header; do
    [[ -f $header ]] || continue # a system or generated header
    target=${header%/*}
    [[ $target == "$folder" ]] && continue
    if [[ -z ${rank[$target]+set} ]] || ((rank[$target] >= rank[$folder])); then
      echo "$file: includes $header, but $target is not below $folder"
      failed=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

if ((failed)); then
  echo "A folder includes one at or above its own layer (see docs/architecture.md)."
  exit 1
fi
echo "Includes go downward only: ${#rank[@]} folders in ${#layers[@]} layers."
