#!/usr/bin/env bash
# Builds everything and runs every test under Wine on a private virtual display.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/check-layers.sh"
bash "$root/tests/scripts/check-layers-test.sh"
bash "$root/tests/scripts/test-summary-test.sh"
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
velmo_pick_arch

build="$root/build/tests-$VELMO_ARCH"
mkdir -p "$build"
buildlog="$build/build.log"
echo "test: building the tests ($VELMO_ARCH), output in $buildlog"
if ! velmo_build "$build" -DVELMO_BUILD_TESTS=ON >"$buildlog" 2>&1; then
  # The compiler's first complaints say what broke; the rest is in the log.
  grep -m 20 -E 'error|Error|undefined reference' "$buildlog" >&2 || tail -n 20 "$buildlog" >&2
  echo "test: the build failed; its full output: $buildlog" >&2
  exit 1
fi

if [ "$VELMO_ARCH" != i686 ] && [ -z "${VELMO_SKIP_I686:-}" ]; then
  # The product is 32-bit: everything must still build for it even where only 64-bit runs.
  # VELMO_SKIP_I686=1 leaves it out while iterating on a few tests.
  echo "test: building the 32-bit form as well (build/product-i686)"
  VELMO_ARCH=i686 velmo_build "$root/build/product-i686" -DVELMO_BUILD_TESTS=ON >/dev/null
fi

trap velmo_down EXIT
velmo_display virtual
velmo_prefix "$build/wineprefix"
velmo_server
# Wine's desktop, kept up for the whole run by a program of its own (tests/tools/velmo_desktop.cpp),
# so no test starts it; the second call returns once it is there.
velmo_detached "$VELMO_WINE_LOADER" "$build/bin/velmo_desktop.exe" &
velmo_detached "$VELMO_WINE_LOADER" rundll32.exe user32.dll,GetDesktopWindow || true
# Most cases wait far more than they compute (on timers, on processes of their own, on windows),
# so eight run side by side on two cores; past that the machine's time is spent, not waited. Their
# whole output goes to a log; the terminal gets a short summary of it.
log="$build/test-log.txt"
echo "test: running the tests; the full output goes to $log"
status=0
ctest --test-dir "$build" -V --timeout 300 -j "${VELMO_TEST_JOBS:-8}" "$@" >"$log" 2>&1 || status=$?
summary=$(bash "$root/scripts/test-summary.sh" "$log" || true)
echo "$summary"
echo "test: full log: $log"
# The closing line CI reads: "N passed, N failed", in cases (a CTest test may run several).
counts=$(sed -n 's/^summary: \([0-9]*\) cases in [0-9]* tests, \([0-9]*\) failed.*$/\1 \2/p' <<<"$summary")
if grep -q '^[0-9]*% tests passed' "$log" && [ -n "$counts" ]; then
  set -- $counts
  [ "$2" -ne 0 ] || [ "$status" -eq 0 ] || echo "test: CTest failed (exit code $status) though no case did"
  echo "$(($1 - $2)) passed, $2 failed"
else
  echo "0 passed, 0 failed (ctest ended before its summary, exit code $status)"
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
