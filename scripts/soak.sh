#!/usr/bin/env bash
# The long reliability run: many seeds of random shapes, the runtime's
# parser properties with many inputs (also under AddressSanitizer when the
# nightly toolchain has it), then libFuzzer over every target.
#
#   scripts/soak.sh [SEEDS] [FUZZ_SECONDS]
#
# SEEDS (default 20) builds of tests/random, seeds 1000 to 1000 + SEEDS - 1,
# KV_SOAK_SHAPES shapes each (default 60) with KV_SOAK_VALUES values
# (default 200) and KV_SOAK_MUTATIONS mutations a value (default 500); the
# parser properties with KV_SOAK_CASES inputs a parser (default 200000);
# then `scripts/fuzz.sh FUZZ_SECONDS` (default 120; 0 skips it). A failing
# seed is printed with the command that reproduces it. The summary at the
# end gives the inputs and times of each stage.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
config="$root/scripts/cargo-offline.toml"
seeds="${1:-20}"
fuzz_seconds="${2:-120}"
shapes="${KV_SOAK_SHAPES:-60}"
values="${KV_SOAK_VALUES:-200}"
mutations="${KV_SOAK_MUTATIONS:-500}"
cases="${KV_SOAK_CASES:-200000}"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}"
export RUSTFLAGS="-D warnings"
"$root/scripts/deps.sh" test

summary=()
status=0

start=$SECONDS
checked=0
mutated=0
for ((seed = 1000; seed < 1000 + seeds; seed++)); do
  log="$(mktemp)"
  if KV_RANDOM_SEED=$seed KV_RANDOM_SHAPES=$shapes KV_RANDOM_VALUES=$values \
    KV_RANDOM_MUTATIONS=$mutations cargo test --config "$config" --release \
    --manifest-path "$root/tests/random/Cargo.toml" -- --nocapture >"$log" 2>&1; then
    line="$(grep -m1 '^checked' "$log")"
    read -r _ v _ _ m _ <<<"$line"
    checked=$((checked + v))
    mutated=$((mutated + m))
  else
    echo "!! random shapes failed for seed $seed; reproduce with:" >&2
    echo "   KV_RANDOM_SEED=$seed KV_RANDOM_SHAPES=$shapes KV_RANDOM_VALUES=$values" \
      "KV_RANDOM_MUTATIONS=$mutations cargo test --release --manifest-path tests/random/Cargo.toml" >&2
    grep -E '^error|panicked|value seed|bytes:' "$log" | head -20 >&2
    status=1
  fi
  rm -f "$log"
done
summary+=("random shapes: $seeds seeds x $shapes shapes, $checked values, $mutated mutations, $((SECONDS - start))s")

start=$SECONDS
if ! KV_PROP_CASES=$cases cargo test --config "$config" --release \
  --manifest-path "$root/runtime/Cargo.toml" --test parser_properties; then
  status=1
fi
summary+=("parser properties: $cases inputs per parser, $((SECONDS - start))s")

start=$SECONDS
if rustup toolchain list 2>/dev/null | grep -q '^nightly'; then
  host="$(rustc -vV | sed -n 's/^host: //p')"
  if RUSTFLAGS="-Zsanitizer=address" RUSTDOCFLAGS="-Zsanitizer=address" \
    KV_PROP_CASES=$((cases / 10)) CARGO_TARGET_DIR="$CARGO_TARGET_DIR/asan" \
    cargo +nightly test --config "$config" --target "$host" \
    --manifest-path "$root/runtime/Cargo.toml" --test parser_properties; then
    summary+=("parser properties under AddressSanitizer: $((cases / 10)) inputs per parser, $((SECONDS - start))s")
  else
    status=1
    summary+=("parser properties under AddressSanitizer: FAILED")
  fi
else
  echo "== no nightly toolchain (rustup toolchain list): skipping the AddressSanitizer run"
  summary+=("parser properties under AddressSanitizer: skipped, no nightly toolchain")
fi

if [[ $fuzz_seconds -gt 0 ]]; then
  start=$SECONDS
  fuzz_log="$(mktemp)"
  bash "$root/scripts/fuzz.sh" "$fuzz_seconds" 2>&1 | tee "$fuzz_log" || status=1
  runs="$(grep -h '^== fuzz_.* inputs in' "$fuzz_log" | awk '{s += $3} END {print s + 0}')"
  summary+=("libFuzzer: every target for ${fuzz_seconds}s, $runs inputs, $((SECONDS - start))s")
  rm -f "$fuzz_log"
fi

echo
echo "== soak summary"
printf '   %s\n' "${summary[@]}"
exit "$status"
