#!/usr/bin/env bash
# Feeds scripts/test-summary.sh a CTest log of batched cases and expects every case counted once:
# a failed case inside a passing neighbour's batch, a skipped case, a batch that crashed before
# its cases said anything, a test that is no GoogleTest program, and a test run twice (--repeat);
# a failure keeps the manager's log that the harness printed with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/log" <<'LOG'
1: [ RUN      ] Suite.First
1: [       OK ] Suite.First (3 ms)
1: [ RUN      ] Suite.Second
1: ../../tests/x.cpp:12: Failure
1: Expected equality of these values:
1:   a
1:     Which is: 1
1:   b
1:     Which is: 2
1: more output of the case
1: the manager's log at the failure (process 42, 10:00:00):
1:   | L"stop began"
1:   | L"stop ended"
1: [  FAILED  ] Suite.Second (5 ms)
1: [ RUN      ] Suite.Third/Param
1: ../../tests/x.cpp:30: Skipped
1: not on this system
1: [  SKIPPED ] Suite.Third/Param (0 ms)
1: [  FAILED  ] 1 test, listed below:
1: [  FAILED  ] Suite.Second
1/4 Test  #1: Suite.{First,Second,Third/Param} .............***Failed    1.00 sec
2: [ RUN      ] Other.Crashes
2/4 Test  #2: Other.{Crashes,NeverRan} .........................***Exception: SegFault  0.50 sec
3/4 Test  #3: ProgramHasNoTestSeams ................................   Passed    0.20 sec
4: [ RUN      ] Again.Once
4: [       OK ] Again.Once (1 ms)
4/4 Test  #4: Again.Once .........................................   Passed    0.10 sec
4: [ RUN      ] Again.Once
4: [       OK ] Again.Once (1 ms)
4/4 Test  #4: Again.Once .........................................   Passed    0.10 sec
LOG
out=$(bash "$root/scripts/test-summary.sh" "$work/log")
failures=0
expect() {
  if ! grep -qF -- "$1" <<<"$out"; then
    echo "test-summary-test: missing \"$1\" in:" >&2
    echo "$out" >&2
    failures=$((failures + 1))
  fi
}
expect "summary: 7 cases in 5 tests, 2 failed, 1 skipped"
expect "  FAILED  Suite.Second"
expect "../../tests/x.cpp:12: Failure"
expect "      the manager's log at the failure (process 42, 10:00:00):"
expect '        | L"stop ended"'
expect "  FAILED  Other.{Crashes,NeverRan} (***Exception: SegFault)"
expect "  skipped Suite.Third/Param: not on this system"
[ "$failures" -eq 0 ] || exit 1
echo "test-summary-test: failed, skipped, crashed, plain and repeated tests counted as expected"
