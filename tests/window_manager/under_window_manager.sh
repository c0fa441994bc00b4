#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own under a real window manager
# (openbox), as on a dispatcher's desktop: where the keys go as windows come and go is the
# window manager's and Qt's X11 platform's doing, which offscreen cannot show.
# Usage: under_window_manager.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/virtual_display.sh"

folder=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$folder"
}
trap cleanup EXIT

start_virtual_display "$folder" 1400x900x24
pids+=("$virtual_display_pid")
openbox --sm-disable >"$folder/openbox.log" 2>&1 &
wm_pid=$!
pids+=("$wm_pid")
# Up once it names its check window on the root window; a loaded machine may take a while.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ $tries -gt 600 ] || ! kill -0 "$wm_pid" 2>/dev/null; then
    echo "the window manager (openbox) did not start:" >&2
    tail -n 5 "$folder/openbox.log" >&2
    exit 1
  fi
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$@"
