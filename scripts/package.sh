#!/usr/bin/env bash
# Builds the 32-bit Release executable, strips its symbols and debug sections, and writes
# dist/VelmoBotRun-<version>-win32.zip: VelmoBotRun/VelmoBotRun.exe and VelmoBotRun/使用说明.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/setup.sh"
source "$root/scripts/wine-env.sh"
# Only built, never run here: always the product's own 32-bit form.
VELMO_ARCH=i686

build="$root/build/package-i686"
velmo_build "$build" -DVELMO_BUILD_DEMO=OFF >/dev/null
version=$(sed -n 's/^#define VELMO_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/VelmoVersion.h")

stage="$build/stage/VelmoBotRun"
rm -rf "$build/stage" && mkdir -p "$stage" "$root/dist"
i686-w64-mingw32-strip --strip-all -o "$stage/VelmoBotRun.exe" "$build/bin/VelmoBotRun.exe"
# Windows' Notepad reads a UTF-8 file with a byte-order mark on any Windows; lines end in CR LF.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' "$root/packaging/使用说明.txt"; } > "$stage/使用说明.txt"

zip="$root/dist/VelmoBotRun-$version-win32.zip"
rm -f "$zip"
# cmake's zip marks the Chinese file name as UTF-8, so Explorer shows it right.
(cd "$build/stage" && cmake -E tar cf "$zip" --format=zip VelmoBotRun)
printf 'package: VelmoBotRun.exe %s bytes as built, %s bytes stripped\n' \
  "$(stat -c %s "$build/bin/VelmoBotRun.exe")" "$(stat -c %s "$stage/VelmoBotRun.exe")"
echo "package: $zip ($(stat -c %s "$zip") bytes)"
