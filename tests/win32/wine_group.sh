#!/bin/sh
# Runs one group of the Wine cases in a Wine of its own: its own prefix (a copy of the one
# scripts/test_win32 booted, TAVLIN_WINE_TEMPLATE, or booted here when none is given), its
# own wineserver and its own virtual display. The groups share no foreground window, focus
# or clipboard, so ctest runs them side by side; each mostly waits on the bridge's pauses.
# Arguments: the emulator, win32_bridge_cases and its arguments (through wine_errors.sh).
#
# Wine's own start is bounded. On a heavily loaded machine the first Wine process of a fresh
# prefix has been seen to wait forever on its own idle wineserver, no Wine service started;
# when that process was the harness, the group hung until ctest ended it, with nothing to
# tell it from a bridge that hangs. So the first Wine call is a no-op (cmd /c exit 0) given
# TAVLIN_WINE_START_SECONDS (default 60; it takes a few seconds even under load); when it
# does not return, the prefix's wineserver and processes are ended and the start is tried
# once more on a fresh copy. Only then does the harness start.
set -u
here=$(dirname "$0")
. "$here/../../scripts/lib/virtual_display.sh"
. "$here/../../scripts/lib/wine_prefix.sh"
emulator=$1
bound=${TAVLIN_WINE_START_SECONDS:-60}
root=${TAVLIN_WINE_ROOT:-${TMPDIR:-/tmp}}
prefix=$(mktemp -d "$root/group.XXXXXX")
virtual_display_pid=
cleanup() {
  end_wine_prefix "$prefix/wine"
  [ -n "$virtual_display_pid" ] && kill "$virtual_display_pid" 2>/dev/null
  # What Wine's services said since its start (their standard error is that of the start).
  [ -s "$prefix/start.log" ] && cat "$prefix/start.log" >&2
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own, free whatever else runs: no race between groups started together.
start_virtual_display "$prefix" 1280x1024x24 || exit 2
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all
# No Mono or Gecko installer prompts: the cases need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Starts Wine on a fresh prefix: a copy of the template, or (without one) a prefix Wine
# creates and boots at its first call. Returns timeout's status when the call hung.
start_wine() {
  rm -rf "$WINEPREFIX"
  if [ -n "${TAVLIN_WINE_TEMPLATE:-}" ]; then
    cp -a "$TAVLIN_WINE_TEMPLATE" "$WINEPREFIX" || return 2
  fi
  # The server is kept between the cases' Wine processes (-p); it leaves the process group
  # timeout ends, and end_wine_prefix finds it by its prefix.
  timeout -k 5 "$bound" sh -c 'wineserver -p && exec "$1" cmd /c exit 0' sh "$emulator" \
    </dev/null >"$prefix/start.log" 2>&1
}

for try in 1 2; do
  began=$(date +%s)
  start_wine
  status=$?
  if [ $status -eq 0 ]; then
    [ $try -eq 1 ] && again= || again=", on the second try"
    echo "Wine started ($(($(date +%s) - began)) s$again)"
    break
  fi
  end_wine_prefix "$WINEPREFIX"
  if [ $status -ne 124 ] && [ $status -ne 137 ]; then
    echo "Wine did not start: its first call (cmd /c exit 0) ended with status $status"
    tail -n 5 "$prefix/start.log"
    exit 2
  fi
  if [ $try -eq 2 ]; then
    echo "Wine did not start: its first call (cmd /c exit 0) did not return within $bound s on two fresh copies of the prefix"
    exit 2
  fi
  echo "Wine's first call (cmd /c exit 0) did not return within $bound s: its wineserver and processes ended, once more on a fresh copy of the prefix"
done
sh "$here/wine_errors.sh" "$@"
exit $?
