# Sourced by the run, test and screenshot scripts: picks the Windows architecture the machine
# can run, prepares a Wine prefix and starts (and later stops) Xvfb and a persistent wineserver.

export WINEDEBUG=${WINEDEBUG:--all}
# No network here: keep Wine from trying to install Mono and Gecko.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}

# The product is a 32-bit executable. Some virtual machines cannot run 32-bit code at all
# (the CPU's compatibility mode is not offered); there the same sources are built and tested
# as a 64-bit executable.
velmo_pick_arch() {
  if [ -n "${VELMO_ARCH:-}" ]; then :
  elif /usr/lib/wine/wine --version >/dev/null 2>&1; then VELMO_ARCH=i686
  else
    VELMO_ARCH=x86_64
    echo "wine-env: this machine cannot run 32-bit code; building and testing the x86_64 form" >&2
  fi
  if [ "$VELMO_ARCH" = i686 ]; then
    export VELMO_WINE_LOADER=/usr/lib/wine/wine
  else
    export VELMO_WINE_LOADER=/usr/lib/wine/wine64
    export WINELOADER=/usr/lib/wine/wine64
  fi
  export VELMO_ARCH
}

velmo_pids=()

# velmo_build DIR [CMAKE ARGS...]: configures (Ninja, Release, this architecture) and builds.
velmo_build() {
  local dir=$1 root
  shift
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$VELMO_ARCH.cmake" "$@" >/dev/null
  cmake --build "$dir"
}

# Runs a command detached, with no descriptor of ours: a server or a desktop process that
# held a pipe of the caller open would make whatever reads that pipe wait forever.
velmo_detached() {
  setsid perl -e 'use POSIX (); POSIX::close($_) for 3 .. 1023; exec @ARGV or exit 127' "$@" \
    </dev/null >/dev/null 2>&1
}

velmo_down() {
  if [ -n "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  fi
  local p
  for p in "${velmo_pids[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
  velmo_pids=()
  # The detached Xvfb runs under another process id than the one started; its lock names it.
  if [ -n "${velmo_xvfb_display:-}" ] && [ -f "/tmp/.X$velmo_xvfb_display-lock" ]; then
    kill "$(tr -d ' ' < "/tmp/.X$velmo_xvfb_display-lock")" >/dev/null 2>&1 || true
  fi
  velmo_xvfb_display=
}

# velmo_display virtual|user [WIDTHxHEIGHT]: a private Xvfb (1280x1024 unless a size is given)
# unless "user" is asked and a display exists.
velmo_display() {
  if [ "${1:-virtual}" = user ] && [ -n "${DISPLAY:-}" ]; then return 0; fi
  local n=$(( 90 + RANDOM % 400 )) screen=${2:-1280x1024}
  while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
  velmo_detached Xvfb ":$n" -screen 0 "${screen}x24" -nolisten tcp &
  velmo_pids+=($!)
  velmo_xvfb_display=$n
  export DISPLAY=":$n"
  local i
  for i in $(seq 1 100); do [ -e /tmp/.X11-unix/X$n ] && return 0; sleep 0.05; done
  echo "wine-env: Xvfb did not come up" >&2
  return 1
}

# velmo_prefix DIR [DPI]: creates the prefix once (font replacements for the Chinese texts).
velmo_prefix() {
  export WINEPREFIX=$1
  local dpi=${2:-96}
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if [ ! -f "$WINEPREFIX/.velmo-ready" ]; then
    echo "wine-env: making the Wine prefix $WINEPREFIX (the first time only, about 25 s)" >&2
    # What an interrupted set-up left behind is no use; start afresh.
    /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    WINEARCH=$([ "$VELMO_ARCH" = i686 ] && echo win32 || echo win64) \
      "$VELMO_WINE_LOADER" wineboot -i </dev/null >/dev/null 2>&1 || true
    # regedit reads a version-5 file as UTF-16, which keeps the Chinese face names intact.
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$here/wine-fonts.reg"; } \
      > "$WINEPREFIX/drive_c/velmo-fonts.reg"
    "$VELMO_WINE_LOADER" regedit /S 'C:\velmo-fonts.reg' </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w
    if ! "$VELMO_WINE_LOADER" cmd /c exit </dev/null >/dev/null 2>&1; then
      echo "wine-env: the Wine prefix $WINEPREFIX could not be set up" >&2
      return 1
    fi
    /usr/lib/wine/wineserver -w
    touch "$WINEPREFIX/.velmo-ready"
  fi
  "$VELMO_WINE_LOADER" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    </dev/null >/dev/null 2>&1 || true
  # On our bare Xvfb no window manager answers, and Wine waits about 2 s for one on every
  # window hide and tray-icon removal; unmanaged windows skip that. A real display keeps its manager.
  local managed=(add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f)
  [ -n "${velmo_xvfb_display:-}" ] || managed=(delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f)
  "$VELMO_WINE_LOADER" reg "${managed[@]}" </dev/null >/dev/null 2>&1 || true
}

# velmo_demo_look: for the prefixes people look at (run, screenshots). Wine's Marlett (fonts-wine)
# draws the caption buttons, which otherwise show as "0 1 r"; consoles get a face with CJK glyphs.
# Not for the tests' prefix: with these, launches there missed their settle time.
velmo_demo_look() {
  cp -u /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  "$VELMO_WINE_LOADER" reg add 'HKCU\Console' /v FaceName /t REG_SZ /d 'WenQuanYi Micro Hei Mono' /f \
    </dev/null >/dev/null 2>&1 || true
}

# Starts the persistent server detached, with no inherited descriptors to hold pipes open.
velmo_server() {
  # A server left by the set-up steps would end soon and make every later start a cold one.
  /usr/lib/wine/wineserver -w
  velmo_detached /usr/lib/wine/wineserver -p
  # Wine's own service and desktop processes start with the first program and outlive it;
  # start them here so they do not inherit the pipes of a test run.
  velmo_detached "$VELMO_WINE_LOADER" cmd /c exit || true
}
