# Sourced by the harness's scripts: strict mode, and no failure is silent.
# fail MESSAGE says what failed (and how to mend it) and ends the script;
# a command that fails unforeseen is named with its script and line.
set -Eeuo pipefail
trap 'echo "vm: $(basename "$0") line $LINENO: \"$BASH_COMMAND\" failed" >&2' ERR

fail() {
  trap - ERR
  echo "vm: $*" >&2
  exit 1
}
