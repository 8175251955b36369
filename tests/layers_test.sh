#!/usr/bin/env bash
# No file of the core includes one from a layer above its own, or from a
# sibling layer of the same rank. The layers, bottom up: syntax (the support
# header, flat tokens, the reader, the text writer, the message table),
# utils (the item model, the fields' forms, the byte-struct model, offsets,
# layout proofs, bounds), ule, varule (which validates its sized prefix with
# ule's validators), the two attribute macros make_ule and make_varule
# (siblings: neither uses the other), entry. Tools and tests sit on top and
# may include anything.
#   layers_test.sh ROOT
set -euo pipefail
root="${1:?repository root}"

rank() {
  case "$1" in
    syntax) echo 0 ;;
    utils) echo 1 ;;
    ule) echo 2 ;;
    varule) echo 3 ;;
    make_ule | make_varule) echo 4 ;;
    entry) echo 5 ;;
    *) echo -1 ;;
  esac
}

# The layer of a path under src/: its folder.
layer_of() {
  case "$1" in
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

status=0
checked=0
while IFS= read -r file; do
  rel="${file#"$root/src/"}"
  layer="$(layer_of "$rel")"
  own="$(rank "$layer")"
  if [[ "$own" == -1 ]]; then
    echo "FAIL: $rel is in no known layer" >&2
    status=1
    continue
  fi
  checked=$((checked + 1))
  while IFS= read -r included; do
    [[ "$included" == */* ]] || continue
    target="$(layer_of "$included")"
    other="$(rank "$target")"
    if [[ "$other" == -1 || "$other" -gt "$own" || ("$other" == "$own" && "$target" != "$layer") ]]; then
      echo "FAIL: src/$rel includes \"$included\" from a layer above $layer or beside it" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$root/src" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \))

[[ "$checked" -gt 0 ]] || { echo "FAIL: no sources found under $root/src" >&2; exit 1; }
[[ "$status" == 0 ]] && echo "include layers: ok"
exit "$status"
