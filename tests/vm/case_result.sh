#!/usr/bin/env bash
# One guest case's result from a boot's results folder (run_vm.sh): its
# gtest output, and success when it passed in the guest.
results="$1"
case="$2"
if [ ! -e "$results/$case.status" ]; then
  echo "vm: $case has no result: it did not run in the guest (see $results/guest.log)"
  [ -e "$results/$case.log" ] && cat "$results/$case.log"
  exit 1
fi
cat "$results/$case.log"
[ "$(cat "$results/$case.status")" = passed ]
