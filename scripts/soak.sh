#!/usr/bin/env bash
# Runs the real VelmoBotRun.exe for MINUTES with two console services under Wine, ends one of
# them from outside every few seconds, and prints restarts, restart latency, the manager's
# memory and handles at the start and the end, and whether any service outlived the exit.
# Usage: scripts/soak.sh MINUTES [SECONDS_BETWEEN_KILLS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:?usage: scripts/soak.sh MINUTES [SECONDS_BETWEEN_KILLS]}
between=${2:-5}
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
velmo_pick_arch

build="$root/build/tests-$VELMO_ARCH"
velmo_build "$build" -DVELMO_BUILD_TESTS=ON >/dev/null

# A copy of the programs and a prefix of its own, so a rebuild or a test run (which ends its
# Wine server) during a long soak leaves it alone.
work="$root/build/soak-$VELMO_ARCH"
mkdir -p "$work/bin"
for f in VelmoBotRun.exe svc_console.exe velmo_soak.exe; do cp "$build/bin/$f" "$work/bin/"; done

trap velmo_down EXIT
velmo_display virtual
velmo_prefix "$work/wineprefix"
velmo_server
# The figures come on the error stream; the services' chatter, which Wine hands to the same
# terminal, is left out.
"$VELMO_WINE_LOADER" "$work/bin/velmo_soak.exe" "$minutes" "$between" </dev/null >/dev/null
