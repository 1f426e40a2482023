#!/usr/bin/env bash
# Builds everything and runs every test under Wine on a private virtual display.
# Usage: scripts/test.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/check-layers.sh"
bash "$root/tests/scripts/check-layers-test.sh"
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
velmo_pick_arch

build="$root/build/tests-$VELMO_ARCH"
velmo_build "$build" -DVELMO_BUILD_TESTS=ON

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
# End-to-end cases mostly wait on the program's real timing, so they run side by side.
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "${VELMO_TEST_JOBS:-4}" "$@"
