# Sourced (POSIX sh) by scripts/test_win32 and tests/win32/wine_group.sh.
#
# end_wine_prefix PREFIX
# Ends the wineserver of the Wine prefix PREFIX and every process still running in it, and
# returns once they are gone. `wineserver -k` is bounded: a Wine that hung at its start may
# leave a server that never answers. What it leaves is found by the prefix each Wine process
# carries in its environment (WINEPREFIX, inherited from whoever started the server), so only
# that prefix's processes are ever ended.
end_wine_prefix() {
  WINEPREFIX=$1 timeout -k 2 10 wineserver -k >/dev/null 2>&1
  _wp_tries=0
  while _wp_left=$(wine_prefix_processes "$1") && [ -n "$_wp_left" ]; do
    _wp_tries=$((_wp_tries + 1))
    [ $_wp_tries -gt 50 ] && return 1
    # shellcheck disable=SC2086 # one process id a word
    kill -9 $_wp_left 2>/dev/null
    sleep 0.1
  done
  return 0
}

# wine_prefix_processes PREFIX: the ids of the processes started with WINEPREFIX=PREFIX.
# The look itself runs without it, so it never finds itself.
wine_prefix_processes() (
  unset WINEPREFIX
  grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/||; s|/environ$||'
)
