#!/usr/bin/env bash
# Times macro expansion of the crates make_workspace.py writes, side by side:
# rustc's `macro_expand_crate` pass (`-Z time-passes`), best of ROUNDS, the
# variants interleaved so that a change in the machine's load hits all alike.
# Proc macros are built as users build them: debug, unless PROFILE_ARGS adds
# e.g. `--config profile.dev.build-override.opt-level=3`.
#
#   measure.sh WORKSPACE ROUNDS VARIANT...
#
# Prints one line per variant with its best time and its ratio to the first.
set -euo pipefail
ws="$1"
rounds="$2"
shift 2
variants=("$@")
config="$(cd "$(dirname "$0")/../../.." && pwd)/scripts/cargo-offline.toml"
export RUSTC_BOOTSTRAP=1 CARGO_TERM_COLOR=never

run() {
  local dir="$ws/$1"
  touch "$dir/src/lib.rs"
  (cd "$dir" && CARGO_TARGET_DIR="$ws/target-$1" cargo rustc --config "$config" \
    ${PROFILE_ARGS:-} --lib --quiet -- -Z time-passes 2>&1 >/dev/null) |
    awk '/[[:space:]]macro_expand_crate$/ { print $2; found = 1 } END { exit !found }' | tr -d ';'
}

for v in "${variants[@]}"; do
  (cd "$ws/$v" && CARGO_TARGET_DIR="$ws/target-$v" cargo build --config "$config" \
    ${PROFILE_ARGS:-} --quiet)
done

declare -A best
for ((i = 0; i < rounds; i++)); do
  for v in "${variants[@]}"; do
    t="$(run "$v")"
    if [[ -z "${best[$v]:-}" ]] || awk -v a="$t" -v b="${best[$v]}" 'BEGIN { exit !(a < b) }'; then
      best[$v]="$t"
    fi
  done
done
first="${best[${variants[0]}]}"
for v in "${variants[@]}"; do
  awk -v n="$v" -v t="${best[$v]}" -v f="$first" 'BEGIN { printf "%-12s %7.3f s  %5.2fx\n", n, t, t / f }'
done
