#!/usr/bin/env bash
# Holds the layering of src/: a file includes only from its own folder or from
# a lower layer, so the phases never include each other and nothing reaches up.
# Usage: scripts/check-layers.sh [src-dir]. Prints each include that breaks
# the rule and fails if there is one.
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}

# Top to bottom; folders on one line are siblings and may not include each other.
rank_of() {
  case $1 in
    driver) echo 7 ;;
    nodelist | pointlist | merge) echo 6 ;;
    order | mapline) echo 5 ;;
    state) echo 4 ;;
    files) echo 3 ;;
    platform) echo 2 ;;
    text) echo 1 ;;
    *) echo 0 ;;
  esac
}

faults=0
checked=0
for path in "$src"/*/*.h "$src"/*/*.cpp; do
  folder=$(basename "$(dirname "$path")")
  own=$(rank_of "$folder")
  if [ "$own" -eq 0 ]; then
    echo "$path: folder $folder has no place among the layers" >&2
    faults=$((faults + 1))
    continue
  fi
  while IFS= read -r included; do
    checked=$((checked + 1))
    target=${included%%/*}
    [ "$target" = "$folder" ] && continue
    rank=$(rank_of "$target")
    if [ "$rank" -eq 0 ] || [ "$rank" -ge "$own" ]; then
      echo "$path includes $included: $folder may include only from layers below it" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$path")
done

if [ "$checked" -eq 0 ]; then
  echo "check-layers: no include found under $src" >&2
  exit 1
fi
if [ "$faults" -ne 0 ]; then
  echo "check-layers: $faults include(s) break the layering" >&2
  exit 1
fi
echo "check-layers: $checked includes, all downward or within their folder"
