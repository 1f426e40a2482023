#!/usr/bin/env bash
# Plants includes into copies of src/ and expects scripts/check-layers.sh to refuse each one
# that reaches a higher layer, by its file, line and spelling, and to let the others pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
check="$root/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "check-layers-test: $*" >&2
  failures=$((failures + 1))
}

# A fresh copy of src/ in $work/tree.
fresh_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -R "$root/src" "$work/tree/src"
}

# The untouched tree passes.
fresh_tree
if ! bash "$check" "$work/tree" >"$work/out" 2>&1; then
  fail "the clean tree is refused:"
  cat "$work/out" >&2
fi

# file | include line planted as its line 2 | what the check must do
cases=(
  'src/services/Stop.cpp|#include "../app/MainWindow.h"|refuse'
  'src/config/AppConfig.cpp|#include <app/ExitPath.h>|refuse'
  'src/log/LogLine.cpp|#include "log/../app/Startup.h"|refuse'
  'src/config/IniFile.cpp|  #  include "..\services\Launcher.h"|refuse'
  'src/timing/PumpingWait.cpp|#include "../UI/UiThread.h"|refuse'
  'src/log/LogLine.cpp|#include "../UI/UiThread.h"|pass'
  'src/services/Stop.cpp|#include "../log/Log.h"|pass'
  'src/services/Stop.cpp|#include <windows.h>|pass'
  'src/log/LogLine.cpp|#include "../../res/resource.h"|pass'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file line expect <<<"$entry"
  fresh_tree
  { head -n 1 "$work/tree/$file"; printf '%s\n' "$line"; tail -n +2 "$work/tree/$file"; } >"$work/planted"
  mv "$work/planted" "$work/tree/$file"
  written=$(sed 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$line")
  if bash "$check" "$work/tree" >"$work/out" 2>&1; then
    [ "$expect" = pass ] || fail "$file: $line passed"
  elif [ "$expect" = pass ]; then
    fail "$file: $line was refused:"
    cat "$work/out" >&2
  elif ! grep -qF "check-layers: $file:2 includes $written " "$work/out"; then
    fail "$file: $line was refused, but not by name:"
    cat "$work/out" >&2
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "check-layers-test: $failures of $((${#cases[@]} + 1)) cases failed" >&2
  exit 1
fi
echo "check-layers-test: the clean tree and ${#cases[@]} planted includes judged as expected"
