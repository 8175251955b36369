#!/usr/bin/env bash
# Expansion time of this checkout's derive(ULE) against the same at another
# commit, a replay of our expansion, a no-op derive and zerocopy-derive, side
# by side (see make_workspace.py and measure.sh beside this file). Not a test.
#
#   tools/bench/bridge/compare.sh [BASE_COMMIT [STRUCTS [FIELDS [ROUNDS]]]]
#
# Defaults: main, 2000 structs of 4 fields, best of 5. Needs build/kestvec-expand
# (scripts/build-cpp.sh) and Debian's librust-zerocopy-derive-dev.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
base="${1:-main}"
structs="${2:-2000}"
fields="${3:-4}"
rounds="${4:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/base"
git -C "$root" archive "$base" | tar -x -C "$work/base"
python3 "$root/tools/bench/bridge/make_workspace.py" "$work/ws" "$root/build/kestvec-expand" \
  "$structs" "$fields" ours="$root" base="$work/base"
echo "machine: $(nproc) cpus, load $(cut -d' ' -f1-3 /proc/loadavg); $structs structs of $fields fields"
"$root/tools/bench/bridge/measure.sh" "$work/ws" "$rounds" ours base replay floor zerocopy ours-opt
