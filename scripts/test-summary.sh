#!/usr/bin/env bash
# Reads the verbose CTest output that scripts/test.sh keeps (every line of a test's output
# prefixed with "N: ") and prints a short summary: the counts, then each failed and each skipped
# test with its reason, as GoogleTest gave it. Usage: scripts/test-summary.sh LOG
set -euo pipefail
log=$1
awk '
  # A line of test N output.
  match($0, /^[0-9]+: /) {
    n = substr($0, 1, RLENGTH - 2); text = substr($0, RLENGTH + 1)
    if (text ~ /^\[ RUN      \]|^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/) { taking[n] = 0; next }
    if (taking[n] > 0) {
      if (text != "") { why[n] = why[n] "\n      " text; taking[n]-- }
      next
    }
    if (text ~ /: Skipped$/) { skipat[n] = 1; next }
    if (skipat[n] && text != "") { skipwhy[n] = text; skipat[n] = 0; next }
    # The first failure of a test and a few lines of what it says.
    if (text ~ /: Failure$/ && !(n in why)) { why[n] = "      " text; taking[n] = 5; next }
    next
  }
  # A result: "  3/120 Test  #3: Suite.Name ......   Passed    0.50 sec"
  match($0, /Test +#[0-9]+: /) {
    n = substr($0, RSTART, RLENGTH); sub(/^Test +#/, "", n); sub(/: $/, "", n)
    rest = substr($0, RSTART + RLENGTH); name = rest; sub(/ .*/, "", name)
    # What follows the name: dots, then "Passed", "***Failed", "***Skipped", "***Timeout"...
    # (a parameterised name goes on with its parameter, blanks and all, up to the dots).
    status = substr(rest, length(name) + 1)
    if (match(status, / \.+ +[A-Z*]/)) status = substr(status, RSTART)
    sub(/^[. ]*/, "", status); sub(/ +[0-9.]+ sec$/, "", status)
    total++
    if (status ~ /Skipped|Not Run/) { skipped[++ns] = n; names[n] = name }
    else if (status !~ /^Passed/) { failed[++nf] = n; names[n] = name; state[n] = status }
  }
  END {
    printf "summary: %d tests, %d failed, %d skipped\n", total, nf, ns
    for (i = 1; i <= nf; i++) {
      n = failed[i]
      printf "  FAILED  %s (%s)\n", names[n], state[n]
      if (n in why) print why[n]
    }
    for (i = 1; i <= ns; i++) {
      n = skipped[i]
      printf "  skipped %s: %s\n", names[n], (n in skipwhy) ? skipwhy[n] : "(no reason given)"
    }
  }
' "$log"
