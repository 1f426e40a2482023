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
# Ctrl+C (or a closed terminal) ends the script, and its exit trap ends this prefix's Wine server,
# which takes the manager and every process of the prefix with it (the services are in the
# manager's jobs as well), and the virtual display.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
had_display=${DISPLAY:-}
velmo_display user
velmo_prefix "$build/wineprefix"
velmo_demo_look
velmo_server
echo "run: starting $demo/VelmoBotRun.exe"
if [ -n "$had_display" ]; then
  echo "run: end it with the tray icon's menu item 退出后台管理, which stops both services gracefully;"
  echo "run: Ctrl+C here kills Wine and the services outright."
else
  echo "run: no X display: the manager runs on a private virtual display ($DISPLAY) that nothing shows."
  echo "run: a picture of it, from another shell: DISPLAY=$DISPLAY import -window root shot.png"
  echo "run: Ctrl+C here ends it: Wine, the services and that display, outright."
fi
echo "run: Wine's own messages go to $build/wine.log"
# The manager ignores Ctrl+C, as it must: it sends that event to the services' consoles itself,
# and under Wine the terminal's Ctrl+C reaches it as the same console event. So it is waited for
# in the background, and the trap above runs at once. Its standard handles stay off the terminal:
# otherwise Wine gives it the terminal as its console, and the services share that one instead
# of each getting a console of its own, as on Windows.
"$VELMO_WINE_LOADER" "$demo/VelmoBotRun.exe" </dev/null >"$build/wine.log" 2>&1 &
wait $!
