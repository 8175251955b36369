#!/usr/bin/env bash
# Golden expansions: every `NAME.rs` here is an item using one of our macros,
# and `NAME.expanded` beside it holds what `kestvec-expand NAME.rs` prints,
# standard output then standard error. The test fails on any difference;
# with KV_UPDATE_GOLDEN=1 it rewrites the expected files instead (review
# the diff before committing it).
#   run.sh KESTVEC_EXPAND
set -euo pipefail
tool="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
cd "$(dirname "${BASH_SOURCE[0]}")"
# The expected files are formatted by rustfmt, as kestvec-expand prints them.
command -v rustfmt >/dev/null || { echo "FAIL: rustfmt is not on PATH" >&2; exit 1; }

failed=0
count=0
for input in *.rs; do
  expected="${input%.rs}.expanded"
  actual="$("$tool" "$input" 2>&1)" || true
  count=$((count + 1))
  if [[ "${KV_UPDATE_GOLDEN:-0}" == 1 ]]; then
    printf '%s\n' "$actual" >"$expected"
  elif ! diff -u "$expected" <(printf '%s\n' "$actual"); then
    echo "FAIL: $input expands differently from $expected" >&2
    failed=$((failed + 1))
  fi
done
echo "golden expansions: $((count - failed)) passed, $failed failed"
((failed == 0))
