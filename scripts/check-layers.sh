#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own. The layers, lowest
# first; a file may include headers of its own layer and of the layers below it.
# Usage: scripts/check-layers.sh [ROOT]   (ROOT holds the src folder to check; this tree by default)
#
# Each include is first found as the compiler would find it: "…" in the including file's folder,
# then in src/; <…> in src/ only; ".." and "." segments taken apart, backslashes as slashes, and
# letter case ignored under src/ as Windows ignores it. Whatever it finds under src/<folder>/ is
# judged by that folder, however the include spells it; an include found nowhere under src/
# (system and generated headers, ../../res/resource.h) is not a layer include.
# A call upward without an include (a declaration written by hand) is the linker's to refuse:
# each layer is linked whole into a program with only the layers below it (CMakeLists.txt).
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
src="$root/src"
if [ ! -d "$src" ]; then
  echo "check-layers: $root holds no src folder" >&2
  exit 2
fi
layers=(base timing ui log config services app)

declare -A rankOf=()
for i in "${!layers[@]}"; do rankOf[${layers[$i]}]=$i; done

# Every file under src/, by its relative path in lower case.
declare -A files=()
while IFS= read -r file; do
  rel=${file#"$src/"}
  files[${rel,,}]=$rel
done < <(find "$src" -type f)

# normalize PATH: an absolute path with "." and ".." segments taken apart, as Windows does.
normalize() {
  local part parts out=()
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case $part in
      '' | .) ;;
      ..) ((${#out[@]})) && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  local IFS=/
  normalized="/${out[*]}"
}

# resolve DIR HEADER: sets found to src/<path> of the file under src/, to "-" for a file found
# elsewhere, or to nothing when there is no such file.
resolve() {
  local header=$2
  if [ "${header:0:1}" = / ]; then normalize "$header"; else normalize "$1/$header"; fi
  found=
  if [ "${normalized#"$src/"}" != "$normalized" ]; then
    local rel=${normalized#"$src/"}
    if [ -n "${files[${rel,,}]+set}" ]; then found="src/${files[${rel,,}]}"; fi
  elif [ -f "$normalized" ]; then
    found=-
  fi
}

status=0
sources=()
while IFS= read -r file; do
  rel=${file#"$src/"}
  own=${rel%%/*}
  if [ "$own" = "$rel" ]; then
    echo "check-layers: src/$rel: a file outside the layers' folders (${layers[*]})" >&2
    status=1
  elif [ -z "${rankOf[$own]+set}" ]; then
    echo "check-layers: src/$rel: the folder $own is no layer (${layers[*]})" >&2
    status=1
  else
    sources+=("$file")
  fi
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">]'
while IFS=: read -r file line text; do
  [[ $text =~ $include_line ]] || continue
  rel=${file#"$src/"}
  own=${rel%%/*}
  open=${BASH_REMATCH[1]}
  header=${BASH_REMATCH[2]//\\//}
  if [ "$open" = '"' ]; then
    written="\"${BASH_REMATCH[2]}\""
    dirs=("${file%/*}" "$src")
  else
    written="<${BASH_REMATCH[2]}>"
    dirs=("$src")
  fi
  found=
  for dir in "${dirs[@]}"; do
    resolve "$dir" "$header"
    [ -z "$found" ] || break
  done
  [ -n "$found" ] && [ "$found" != - ] || continue
  target=${found#src/}
  layer=${target%%/*}
  if [ "$layer" = "$target" ]; then
    echo "check-layers: src/$rel:$line includes $written ($found): a file in no layer" >&2
    status=1
  elif [ -z "${rankOf[$layer]+set}" ]; then
    echo "check-layers: src/$rel:$line includes $written ($found): $layer is no layer" >&2
    status=1
  elif [ "${rankOf[$layer]}" -gt "${rankOf[$own]}" ]; then
    echo "check-layers: src/$rel:$line includes $written ($found): $layer is above $own" >&2
    status=1
  fi
done < <(((${#sources[@]})) && grep -Hn '^[[:space:]]*#[[:space:]]*include' "${sources[@]}" | tr -d '\r')

if [ "$status" -eq 0 ]; then echo "check-layers: every include points down (${layers[*]})"; fi
exit "$status"
