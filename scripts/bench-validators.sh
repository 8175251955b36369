#!/usr/bin/env bash
# Run-time benchmark of the validators (tools/bench/validators): the
# runtime's slice validators and derived ones against copy_from_slice,
# bytecheck's CheckBytes and hand-written checks, over 32 KiB and 64 MiB of
# valid data, in one release binary on one core. Not part of the tests:
# every figure is printed with its spread, and the ratios compare figures
# of the same run.
#   scripts/bench-validators.sh
# Environment: KV_BENCH_ROUNDS (rounds, default 31), KV_BENCH_OUT (where the
# table and the chart go, default build-bench/validators), KV_BENCH_TARGET
# (cargo target dir, default build-bench/validators-target), KV_BENCH_CPU
# (the core to pin to, default the last one).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${KV_BENCH_ROUNDS:-31}"
out="${KV_BENCH_OUT:-$root/build-bench/validators}"
target="${KV_BENCH_TARGET:-$root/build-bench/validators-target}"
cpu="${KV_BENCH_CPU:-$(($(nproc) - 1))}"

# bytecheck comes from Debian's packaged registry, like the test crates'
# dependencies.
"$root/scripts/deps.sh" validators

CARGO_TARGET_DIR="$target" cargo build --release --quiet \
  --manifest-path "$root/tools/bench/validators/Cargo.toml" \
  --config "$root/scripts/cargo-offline.toml"

mkdir -p "$out"
echo "machine: $(nproc) cpus, load average $(cut -d' ' -f1-3 /proc/loadavg); pinned to cpu $cpu"
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$cpu")
fi
"${pin[@]}" "$target/release/kestvec-bench-validators" --rounds "$rounds" \
  --svg "$out/validators.svg" --markdown "$out/validators.md"
