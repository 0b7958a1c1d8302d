#!/usr/bin/env bash
# Fails when code in src/ calls a test-only hook. A hook that tests need
# and the program must not use is named ...ForTesting; src/ may declare and
# define one, only tests/, tools/ and benchmarks/ call it.
# Usage: check_for_testing.sh [SRC_DIR]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

# A call: the name after ".", "->", an operator or an opening bracket, or a
# statement that starts with it. A declaration or definition has a type or
# a class name ("Class::") before the name, and is not matched.
call='((\.|->)[[:space:]]*[A-Za-z_][A-Za-z0-9_]*ForTesting[[:space:]]*\(|[=(,!&|?:][[:space:]]*[A-Za-z_][A-Za-z0-9_]*ForTesting[[:space:]]*\(|^[[:space:]]*(return[[:space:]]+)?[A-Za-z_][A-Za-z0-9_]*ForTesting[[:space:]]*\()'
found=$(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort |
  xargs grep -nE "$call" /dev/null | grep -vE '::[A-Za-z_][A-Za-z0-9_]*ForTesting[[:space:]]*\(' || true)
if [[ -n $found ]]; then
  echo "$found"
  echo "src/ calls a test-only hook (...ForTesting): only tests and tools may."
  exit 1
fi
echo "No call of a ...ForTesting hook in src/."
