#!/usr/bin/env bash
# The test command as a new machine runs it (scripts/test.sh fresh): the
# current commit is cloned into a temporary folder with a copy of
# ../shared beside it (read-only, as CI lays it) and scripts/test.sh runs
# there with
#   - a new, empty home folder, and no XDG_*, CCACHE_*, WINE*, STATION_*,
#     display or session bus setting of the caller's; CI=true and
#     CCACHE_DISABLE=1;
#   - no standard input.
# Only what the machine has installed carries over: what the command needs
# from anywhere else, it must fetch or make itself. Uncommitted changes are
# not in the clone.
#
# Prints the whole run's wall time and the test command's phase times;
# the whole output is kept in the log it names. The clone is removed when
# the run passed and kept for a look when it failed.
#
# STATION_FRESH_DIR: where the temporary folder goes (default /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -d ../shared ]; then
  echo "fresh: no ../shared beside the clone; CI always has one" >&2
  exit 2
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "fresh: uncommitted changes are not tested; the run takes the commit $(git rev-parse --short HEAD)" >&2
fi

commit=$(git rev-parse HEAD)
scratch=$(mktemp -d "${STATION_FRESH_DIR:-/tmp}/station-fresh.XXXXXX")
log="$scratch.log"
mkdir "$scratch/home"
git clone --quiet --no-hardlinks "$PWD" "$scratch/main"
git -C "$scratch/main" checkout --quiet --detach "$commit"
cp -a ../shared "$scratch/shared"
chmod -R a-w "$scratch/shared"

echo "fresh: commit $(git rev-parse --short HEAD) in $scratch/main, HOME=$scratch/home (empty)"
echo "fresh: the virtual machine's kernel cache, $scratch/home/.cache/station-vm: $(ls -A "$scratch/home/.cache/station-vm" 2>/dev/null | wc -l) entries"
echo "fresh: the whole output goes to $log"

start=$SECONDS
status=0
(
  cd "$scratch/main"
  # The caller's own folders, caches and settings go; the rest of the
  # machine's environment stays, as it does for CI.
  drop=()
  for name in $(compgen -e); do
    case "$name" in
      XDG_* | CCACHE_* | WINE* | STATION_* | DBUS_SESSION_BUS_ADDRESS | DISPLAY | WAYLAND_DISPLAY | \
        OLDPWD | TMPDIR) drop+=(-u "$name") ;;
    esac
  done
  env "${drop[@]}" HOME="$scratch/home" CI=true CCACHE_DISABLE=1 bash scripts/test.sh </dev/null
) >"$log" 2>&1 || status=$?
wall=$((SECONDS - start))

# What the run left in its home folder: only caches that save time belong
# there (a test that writes elsewhere in it leans on, or leaves, state).
echo "fresh: left in the home folder: $(cd "$scratch/home" && find . -mindepth 1 -maxdepth 3 | sort | tr '\n' ' ')"

# The test runners' closing lines and the phase times.
grep -E '^=== .*: [0-9]+ s, |tests passed, [0-9]+ tests? failed|^=== Windows runs under Wine|^  [A-Za-z].*: .*(passed|FAILED|result)' "$log" || true
sed -n '/^=== Times/,$p' "$log"
printf 'fresh: exit status %d, %d min %d s wall\n' "$status" $((wall / 60)) $((wall % 60))
if ((status == 0)); then
  chmod -R u+w "$scratch"
  rm -rf "$scratch"
else
  echo "fresh: FAILED; the clone is kept in $scratch, the output in $log" >&2
fi
exit "$status"
