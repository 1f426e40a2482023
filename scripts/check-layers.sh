#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The layers, lowest
# first; a file may include headers of its own layer and of the layers below it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
layers=(base timing ui log config services app)

rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

status=0
while IFS= read -r file; do
  rel=${file#"$root/src/"}
  own=${rel%%/*}
  ownRank=$(rank "$own")
  if [ "$ownRank" -lt 0 ]; then
    echo "check-layers: $rel: the folder $own is no layer (${layers[*]})" >&2
    status=1
    continue
  fi
  # Only includes of the form "layer/Header.h" name a layer; "../../res/..." and generated
  # headers do not.
  while IFS=: read -r line header; do
    layer=${header%%/*}
    layerRank=$(rank "$layer")
    if [ "$layerRank" -gt "$ownRank" ]; then
      echo "check-layers: src/$rel:$line includes $header: $layer is above $own" >&2
      status=1
    elif [ "$layerRank" -lt 0 ]; then
      echo "check-layers: src/$rel:$line includes $header: $layer is no layer" >&2
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z_]*/' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find "$root/src" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if [ "$status" -eq 0 ]; then echo "check-layers: every include points down (${layers[*]})"; fi
exit "$status"
