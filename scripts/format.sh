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
  mapfile -t files < <(find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi

if ((check)); then
  failed=0
  for f in "${files[@]}"; do
    if ! clang-format --style=file "$f" | cmp -s - "$f"; then
      echo "$f: not formatted (run scripts/format.sh)"
      failed=1
    fi
  done
  exit "$failed"
fi
clang-format --style=file -i "${files[@]}"
