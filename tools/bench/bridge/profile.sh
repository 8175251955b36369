#!/usr/bin/env bash
# Counts the instructions rustc spends expanding one crate that
# make_workspace.py wrote, under callgrind (noise does not move the counts).
# rustc stops after expansion (`-Z unpretty=expanded`, printed to /dev/null).
#
#   profile.sh WORKSPACE VARIANT OUT.callgrind
#
# The crate's dependencies must be built (measure.sh does it). Then, e.g.:
#   callgrind_annotate --inclusive=yes OUT.callgrind | head -80
set -euo pipefail
ws="$1"
variant="$2"
out="$3"
config="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/cargo-offline.toml"
dir="$ws/$variant"
target="$ws/target-$variant"
touch "$dir/src/lib.rs"
# The command cargo runs for the crate itself, taken from its verbose log.
command="$(cd "$dir" && CARGO_TARGET_DIR="$target" cargo build -v --config "$config" \
  ${PROFILE_ARGS:-} 2>&1 | sed -n 's/^ *Running `\(.*--crate-name bench_.*\)`$/\1/p' | tail -1)"
[[ -n "$command" ]] || { echo "profile.sh: no rustc command found" >&2; exit 1; }
command="$(sed -e 's/ -C incremental=[^ ]*//' -e 's/--emit=[^ ]*/--emit=metadata/' <<<"$command")"
cd "$dir"
eval "RUSTC_BOOTSTRAP=1 valgrind --tool=callgrind --callgrind-out-file='$out' \
  ${command} -Z unpretty=expanded -o /dev/null" >/dev/null 2>"$out.log"
tail -3 "$out.log"
