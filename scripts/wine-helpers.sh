# Sourced by the Windows test scripts: what each of them does with Wine
# and with the windows on a private X display.

# new_wine_prefix DIR: a fresh prefix at DIR, made the current one
# (WINEPREFIX), quietly: no Mono or Gecko prompts, no menu entries for the
# programs, made without a display; returns once Wine's processes for it
# have settled. The user is the one USER names when it is made.
new_wine_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml,winemenubuilder.exe=}
  env -u DISPLAY wineboot -i >/dev/null 2>&1
  wineserver -w
}

# wait_window PATTERN SECONDS: prints the id of the first visible window
# whose title matches PATTERN once there is one; fails when none came
# within SECONDS.
wait_window() {
  local id="" end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 1
  done
  return 1
}
