#!/usr/bin/env bash
# Reads the verbose CTest output that scripts/test.sh keeps (every line of a test's output
# prefixed with "N: ") and prints a short summary: the counts of cases, then each failed and each
# skipped case with its reason, as GoogleTest gave it. A CTest test may run several GoogleTest
# cases (tests/CMakeLists.txt); one that failed without a case saying so (a crash, a time-out)
# counts as one failure. The last line is "summary: ..." with the counts.
# Usage: scripts/test-summary.sh LOG
set -euo pipefail
log=$1
awk '
  function caseName(text,   name) {
    name = text; sub(/^\[[^\]]*\] /, "", name); sub(/, where .*$/, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
    return name
  }
  # A line of test N output.
  match($0, /^[0-9]+: /) {
    n = substr($0, 1, RLENGTH - 2); text = substr($0, RLENGTH + 1)
    if (text ~ /^\[ RUN      \]/) { taking[n] = 0; logging[n] = 0; why[n] = ""; skipwhy[n] = ""; next }
    # The result of a case carries its time; the list at the end of a run does not.
    if (text ~ /^\[       OK \].* \([0-9]+ ms\)$/) { cases[n]++; taking[n] = 0; next }
    if (text ~ /^\[  FAILED  \].* \([0-9]+ ms\)$/) {
      cases[n]++; nf++; failedName[nf] = caseName(text); failedWhy[nf] = why[n]; caseFailed[n]++; taking[n] = 0; next
    }
    if (text ~ /^\[  SKIPPED \].* \([0-9]+ ms\)$/) {
      cases[n]++; ns++; skippedName[ns] = caseName(text); skippedWhy[ns] = skipwhy[n]; taking[n] = 0; next
    }
    # The log of the manager that the harness printed when a case failed goes with the failure.
    if (text ~ /^the manager.s log at the failure/) { why[n] = why[n] "\n      " text; logging[n] = 1; next }
    if (logging[n] && text ~ /^  \| /) { why[n] = why[n] "\n      " text; next }
    logging[n] = 0
    if (taking[n] > 0) {
      if (text != "") { why[n] = why[n] "\n      " text; taking[n]-- }
      next
    }
    if (text ~ /: Skipped$/) { skipat[n] = 1; next }
    if (skipat[n] && text != "") { skipwhy[n] = text; skipat[n] = 0; next }
    # The first failure of a case and a few lines of what it says.
    if (text ~ /: Failure$/ && why[n] == "") { why[n] = "      " text; taking[n] = 5; next }
    next
  }
  # A result: "  3/120 Test  #3: Suite.Name ......   Passed    0.50 sec"
  match($0, /Test +#[0-9]+: /) {
    n = substr($0, RSTART, RLENGTH); sub(/^Test +#/, "", n); sub(/: $/, "", n)
    rest = substr($0, RSTART + RLENGTH)
    # The name goes up to the dots before the status ("Passed", "***Failed", "***Skipped",
    # "***Timeout"...); a batch name or a parameter may hold blanks.
    name = rest; status = ""
    if (match(rest, / \.+ *[A-Z*]/)) { name = substr(rest, 1, RSTART - 1); status = substr(rest, RSTART) }
    sub(/^[. ]*/, "", status); sub(/ +[0-9.]+ sec$/, "", status)
    tests++
    if (n in cases) {
      total += cases[n]
      if (status !~ /^Passed|Skipped/ && !(n in caseFailed)) {
        total++; nf++; failedName[nf] = name " (" status ")"; failedWhy[nf] = "      the process ended before its cases said how they went" (why[n] == "" ? "" : "\n" why[n])
      }
    } else {
      total++
      if (status ~ /Skipped|Not Run/) { ns++; skippedName[ns] = name; skippedWhy[ns] = "" }
      else if (status !~ /^Passed/) { nf++; failedName[nf] = name " (" status ")"; failedWhy[nf] = why[n] }
    }
    # A repeated run (ctest --repeat) uses the number again.
    delete cases[n]; delete caseFailed[n]; why[n] = ""
  }
  END {
    for (i = 1; i <= nf; i++) {
      printf "  FAILED  %s\n", failedName[i]
      if (failedWhy[i] != "") print failedWhy[i]
    }
    for (i = 1; i <= ns; i++)
      printf "  skipped %s: %s\n", skippedName[i], skippedWhy[i] != "" ? skippedWhy[i] : "(no reason given)"
    printf "summary: %d cases in %d tests, %d failed, %d skipped\n", total, tests, nf + 0, ns + 0
  }
' "$log"
