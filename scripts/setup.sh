#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and is missing.
# Idempotent: when everything is present it only asks dpkg and returns in a moment.
set -euo pipefail

velmo_packages=(
  cmake ninja-build
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine64 wine32:i386
  xvfb xauth xdotool x11-utils imagemagick
  googletest
  fonts-wqy-microhei
  # Wine's own Marlett and Tahoma: only recommended by wine, so --no-install-recommends leaves
  # them out, and caption buttons then draw as letters.
  fonts-wine
)

velmo_missing=()
for p in "${velmo_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    velmo_missing+=("$p")
  fi
done

if ((${#velmo_missing[@]})); then
  echo "setup: installing ${velmo_missing[*]}"
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
  fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${velmo_missing[@]}" >/dev/null
fi
