#!/usr/bin/env bash
# Runs a Windows program under Wine for the cross build's tests, quietly,
# without Wine's first-start prompts (no Mono, no Gecko) and without menu
# entries made for the programs. The caller gives the prefix in WINEPREFIX
# (a fresh one per test run) and ends its wineserver when done.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
exec wine "$@"
