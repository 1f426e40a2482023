#!/usr/bin/env bash
# Builds the tests and runs one benchmark program under Wine on a private virtual display.
# Usage: scripts/bench.sh NAME [ARGS...]   e.g. scripts/bench.sh LogBoxBench 100000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: scripts/bench.sh NAME [ARGS...]}
shift
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
velmo_pick_arch

build="$root/build/tests-$VELMO_ARCH"
velmo_build "$build" -DVELMO_BUILD_TESTS=ON

trap velmo_down EXIT
velmo_display virtual
# A prefix of its own, so a test run ending its server does not end the benchmark.
velmo_prefix "$build/wineprefix-bench"
velmo_server
# Wine's desktop stays up as on Windows, so no measured program starts it (see scripts/test.sh).
velmo_detached "$VELMO_WINE_LOADER" "$build/bin/velmo_desktop.exe" &
velmo_detached "$VELMO_WINE_LOADER" rundll32.exe user32.dll,GetDesktopWindow || true
"$VELMO_WINE_LOADER" "$build/bin/$name.exe" "$@" </dev/null
