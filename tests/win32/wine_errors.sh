#!/bin/sh
# Runs one group of the Wine cases (the emulator and win32_bridge_cases with its arguments)
# with Wine's own complaints kept in a file the harness reads: Wine writes them to the Unix
# standard error of the program whose thread it ended, and every program the group starts
# inherits that. They are shown again once the group has ended.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
"$@" --wine-errors "Z:$errors" 2>"$errors"
status=$?
cat "$errors" >&2
exit $status
