#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests, quietly,
# without Wine's first-start prompts (no Mono, no Gecko) and without menu
# entries made for the programs. The caller gives the prefix in WINEPREFIX
# (a fresh one per test run) and ends its wineserver when done.
#
# The program's output goes through a file: Wine's own processes that a
# program starts on first need (the desktop, the RPC service) stay up after
# it and keep whatever output they were given; were that ctest's pipe,
# ctest would wait on it until the test's time ran out.
set -uo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
rm -f "$out"
exit "$status"
