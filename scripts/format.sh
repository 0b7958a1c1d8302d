#!/usr/bin/env bash
# Formats the tracked C++ files with the repository's .clang-format.
# With --check it changes nothing and fails naming each file that differs.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests tools benchmarks fuzz -name '*.cpp' -o -name '*.h' | sort)
fi

if ((check)); then
  # One clang-format over every file; it names each place that differs.
  report=$(clang-format --style=file --dry-run --Werror "${files[@]}" 2>&1) && exit 0
  differ=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
  if [ -n "$differ" ]; then
    sed 's/$/: not formatted (run scripts\/format.sh)/' <<<"$differ"
  else
    echo "$report"  # not a difference: whatever clang-format could not do
  fi
  exit 1
fi
clang-format --style=file -i "${files[@]}"
