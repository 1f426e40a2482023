#!/usr/bin/env bash
# Takes screenshots of the main window (and the settings window) in a Wine virtual desktop on
# a private Xvfb. Usage: scripts/screenshot.sh [DPI] [OUTDIR]   (defaults: 96, docs/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dpi=${1:-96}
out=${2:-$root/docs}
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
velmo_pick_arch

build="$root/build/shots-$VELMO_ARCH"
velmo_build "$build" -DVELMO_BUILD_TESTS=ON >/dev/null

folder="$build/shot-folder"
rm -rf "$folder" && mkdir -p "$folder/mirai" "$folder/velmo" "$out"
cp "$build/bin/VelmoBotRun.exe" "$folder/"
for svc in mirai velmo; do cp "$build/bin/demo_$svc.exe" "$folder/$svc/$svc.exe"; done
printf '[VelmoBotRun]\r\nMiraiPath=mirai\\mirai.exe\r\nVelmoPath=velmo\\velmo.exe\r\nCloudUrl=http://127.0.0.1:5700/\r\nAutoVelmo=0\r\n' \
  > "$folder/VelmoBotRun.ini"

width=$(( 800 * dpi / 96 )) height=$(( 620 * dpi / 96 ))
size=${width}x${height}
trap velmo_down EXIT
# A screen at least as large as the Wine desktop, or its bottom is cut off (1600x1240 at 192 DPI).
velmo_display virtual "$(( width > 1280 ? width : 1280 ))x$(( height > 1024 ? height : 1024 ))"
velmo_prefix "$build/wineprefix-$dpi" "$dpi"
velmo_demo_look
velmo_server
velmo_detached "$VELMO_WINE_LOADER" explorer "/desktop=velmo,$size" "$folder/VelmoBotRun.exe" &
sleep 6
# Clicks go to the manager's buttons by id, from a helper running in the same Wine desktop.
click() {
  "$VELMO_WINE_LOADER" explorer /desktop=velmo "$("$VELMO_WINE_LOADER" winepath -w "$build/bin/shot_click.exe" 2>/dev/null)" "$1" \
    </dev/null >/dev/null 2>&1 || true
}
if [ -z "${VELMO_SHOT_SETTINGS:-}" ]; then
  click 1001  # 启动: a log with both services up
  sleep 13
fi
suffix=$([ "$dpi" = 96 ] && echo "" || echo "-$dpi")
import -window root -crop "$size+0+0" "$out/main-window$suffix.png"
echo "screenshot: $out/main-window$suffix.png"
if [ -n "${VELMO_SHOT_SETTINGS:-}" ]; then
  click 1006  # 设置
  sleep 3
  import -window root -crop "$size+0+0" "$out/settings-window$suffix.png"
  echo "screenshot: $out/settings-window$suffix.png"
fi
