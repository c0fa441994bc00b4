#!/bin/sh
# Stands in for Wine (wine, wineserver) and Xvfb where wine_group.sh is tested without them
# (wine_group_test.cpp): linked under those names into a folder put first on PATH. Each Wine
# call is written down in TAVLIN_STAND_IN_LOG; the first TAVLIN_STAND_IN_HANGS calls of
# Wine's start (cmd /c exit 0) hang, as Wine's first process of a prefix has under load, each
# leaving a process of the prefix outside its own process group, as Wine's services are.
log() { echo "$*" >>"$TAVLIN_STAND_IN_LOG"; }

case $(basename "$0") in
Xvfb)
  echo 99 >&3 # the display number, as -displayfd names it
  exec sleep 300 >/dev/null 2>&1 3>&-
  ;;
wineserver)
  log "wineserver $* in $WINEPREFIX"
  ;;
wine)
  if [ "$1" != cmd ]; then
    log "harness $* in $WINEPREFIX"
    echo "harness started: stand-in"
    echo "0 of 1 cases failed, 0 run again after Wine cut a request short"
    exit 0
  fi
  n=$(($(grep -c '^start ' "$TAVLIN_STAND_IN_LOG") + 1))
  if [ -e "$WINEPREFIX/.hung-here" ]; then
    prefix="a prefix a hung start used"
  elif [ -f "$WINEPREFIX/system.reg" ]; then
    prefix="a fresh copy"
  else
    prefix="no copy of the template"
  fi
  if [ "$n" -gt "${TAVLIN_STAND_IN_HANGS:-0}" ]; then
    log "start $n returns in $WINEPREFIX ($prefix)"
    exit 0
  fi
  log "start $n hangs in $WINEPREFIX ($prefix)"
  : >"$WINEPREFIX/.hung-here"
  setsid sh -c 'echo "left $$" >>"$TAVLIN_STAND_IN_LOG"; exec sleep 300' </dev/null >/dev/null 2>&1 &
  echo "left $$" >>"$TAVLIN_STAND_IN_LOG"
  exec sleep 300 </dev/null >/dev/null 2>&1
  ;;
esac
