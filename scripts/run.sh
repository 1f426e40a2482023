#!/usr/bin/env bash
# Builds VelmoBotRun.exe and runs it under Wine, in a ready-to-try folder with two demo
# services. Uses your X display, or a virtual one when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
velmo_pick_arch

build="$root/build/run-$VELMO_ARCH"
velmo_build "$build"

# A ready-to-try folder: the manager, two demo services and, on the first run, an INI naming them.
demo="$build/ready-to-try"
mkdir -p "$demo/mirai" "$demo/velmo"
cp "$build/bin/VelmoBotRun.exe" "$demo/"
cp "$build/bin/demo_mirai.exe" "$demo/mirai/mcl.exe"
cp "$build/bin/demo_velmo.exe" "$demo/velmo/velmo.exe"
if [ ! -f "$demo/VelmoBotRun.ini" ]; then
  printf '[VelmoBotRun]\r\nMiraiPath=mirai\\mcl.exe\r\nVelmoPath=velmo\\velmo.exe\r\nCloudUrl=\r\nAutoVelmo=0\r\n' \
    > "$demo/VelmoBotRun.ini"
fi

trap velmo_down EXIT
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no X display; running on a virtual one (take a look with scripts/screenshot.sh)"
fi
velmo_display user
velmo_prefix "$build/wineprefix"
velmo_server
echo "run: starting $demo/VelmoBotRun.exe"
"$VELMO_WINE_LOADER" "$demo/VelmoBotRun.exe"
