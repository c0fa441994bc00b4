#!/bin/sh
# Runs one group of the Wine cases in a Wine of its own: its own prefix (a copy of the one
# scripts/test_win32 booted, TAVLIN_WINE_TEMPLATE, or booted here when none is given), its
# own wineserver and its own virtual display. The groups share no foreground window, focus
# or clipboard, so ctest runs them side by side; each mostly waits on the bridge's pauses.
# Arguments: the emulator, win32_bridge_cases and its arguments (through wine_errors.sh).
set -u
here=$(dirname "$0")
. "$here/../../scripts/lib/virtual_display.sh"
root=${TAVLIN_WINE_ROOT:-${TMPDIR:-/tmp}}
prefix=$(mktemp -d "$root/group.XXXXXX")
virtual_display_pid=
cleanup() {
  WINEPREFIX=$prefix/wine wineserver -k 2>/dev/null
  [ -n "$virtual_display_pid" ] && kill "$virtual_display_pid" 2>/dev/null
  rm -rf "$prefix"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of its own, free whatever else runs: no race between groups started together.
start_virtual_display "$prefix" 1280x1024x24 || exit 2
export WINEPREFIX="$prefix/wine" WINEDEBUG=-all
# No Mono or Gecko installer prompts: the cases need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -n "${TAVLIN_WINE_TEMPLATE:-}" ]; then
  cp -a "$TAVLIN_WINE_TEMPLATE" "$WINEPREFIX" || exit 2
else
  wineboot -i >/dev/null 2>&1
fi
wineserver -p
sh "$here/wine_errors.sh" "$@"
status=$?
wineserver -k
exit $status
