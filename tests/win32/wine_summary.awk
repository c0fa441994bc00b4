# Prints one line per Wine group, in the order ctest ended them, for scripts/test_win32 to
# repeat after ctest's own lines: the group's last line (its count of cases), or, for a
# group that has none (ended at ctest's time-out, or before its harness counted anything),
# how it ended and where it stood: in Wine's start, with Wine started, with the harness
# started, or in which case. Else a time-out with no output could not be told from a bridge
# that hangs. A group whose Wine start was tried again says so.
# awk -f wine_summary.awk <ctest's own output> <its Testing/Temporary/LastTest.log>

# ctest: "1/5 Test #1: win32_bridge_startup ......***Timeout 240.01 sec"
FILENAME == ARGV[1] {
  if (match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /)) {
    rest = substr($0, RLENGTH + 1)
    name = rest
    sub(/ .*/, "", name)
    rest = substr(rest, length(name) + 1)
    sub(/^[ .*]+/, "", rest)
    took = ""
    if (match(rest, /[0-9.]+ sec$/)) {
      took = substr(rest, RSTART, RLENGTH - 4)
      rest = substr(rest, 1, RSTART - 1)
    }
    sub(/ +$/, "", rest)
    order[++groups] = name
    status[name] = rest
    seconds[name] = took
  }
  next
}

# LastTest.log: each group's output, between "Output:" and its dashes and "<end of output>"
# (glued to a last line left without its end).
/^[0-9]+\/[0-9]+ Test: / { group = $3; seen[group] = 1; inside = 0; dashes = 0; next }
/^Output:$/ && group != "" && !inside { dashes = 1; next }
dashes { dashes = 0; inside = 1; next }
inside && /<end of output>$/ {
  line = $0
  sub(/<end of output>$/, "", line)
  if (line != "") look(group, line)
  inside = 0
  next
}
inside { look(group, $0) }

function look(g, line) {
  if (line ~ /^Wine started/) started[g] = 1
  else if (line ~ /^Wine's first call .* did not return/) retried[g] = 1
  else if (line ~ /^Wine did not start: /) notStarted[g] = substr(line, 21)
  else if (line ~ /^harness started/) harness[g] = 1
  else if (line ~ /^begin /) { current[g] = substr(line, 7); begun[g]++; open[g] = 1 }
  else if (open[g] && (index(line, "ok " current[g] " (") == 1 || index(line, "FAIL " current[g] ": ") == 1)) open[g] = 0
  else if (line ~ / cases failed, /) tally[g] = line
}

function ended(s) {
  return s == "Timeout" ? "timed out" : s == "Failed" ? "failed" : s == "Passed" ? "passed" : s
}

function where(g,    n) {
  if (!started[g])
    return "in Wine's start" (g in notStarted ? " (" notStarted[g] ")" : "")
  if (!harness[g]) return "after Wine started, before the harness started"
  if (!begun[g]) return "after the harness started, before its first case"
  n = begun[g] - open[g]
  if (open[g]) return "in case \"" current[g] "\" (" n " of its cases ended before it)"
  return "after case \"" current[g] "\" (" n " of its cases ended)"
}

END {
  for (i = 1; i <= groups; i++) {
    g = order[i]
    after = seconds[g] != "" ? " after " seconds[g] " s" : ""
    again = retried[g] ? ", Wine's start tried twice" : ""
    if (g in tally) {
      line = g ": " tally[g] again
      if (status[g] != "Passed" && status[g] != "Failed") line = line " (" ended(status[g]) after ")"
      print line
    } else if (!(g in seen)) {
      print g ": " ended(status[g])
    } else {
      print g ": " ended(status[g]) after ", " where(g) (started[g] ? again : "")
    }
  }
}
