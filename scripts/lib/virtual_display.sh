# Sourced (POSIX sh) by scripts/run, scripts/test_win32 and tests/win32/wine_group.sh.
#
# start_virtual_display FOLDER SCREEN
# Starts Xvfb with screen SCREEN (e.g. 1280x1024x24) on a display number Xvfb picks itself
# and names on a descriptor once it serves (-displayfd): the number is free when taken and
# held from then on, so runs started together never share one, nor open on another server.
# Exports DISPLAY and sets virtual_display_pid. Leaves in FOLDER the display number
# (.display), Xvfb's process id (.xvfb, for a cleanup that outlives the caller) and what it
# printed (.xvfb.log). Returns 1, with what Xvfb said, when it did not start.
start_virtual_display() {
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$1/.display" 2>"$1/.xvfb.log" &
  virtual_display_pid=$!
  echo "$virtual_display_pid" >"$1/.xvfb"
  _vd_tries=0
  while [ ! -s "$1/.display" ]; do
    _vd_tries=$((_vd_tries + 1))
    if [ $_vd_tries -gt 300 ] || ! kill -0 "$virtual_display_pid" 2>/dev/null; then
      kill "$virtual_display_pid" 2>/dev/null || true
      echo "the virtual display (Xvfb) did not start:" >&2
      tail -n 5 "$1/.xvfb.log" >&2
      return 1
    fi
    sleep 0.1
  done
  DISPLAY=:$(cat "$1/.display")
  export DISPLAY
}
