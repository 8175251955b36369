#!/usr/bin/env bash
# The demo: shows what #[derive(ULE)] generates for an example struct, then
# runs a small crate that uses all four macros (stations, then a gazetteer).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build-cpp.sh" "$root/build" >/dev/null

echo "== examples/point.rs"
cat "$root/examples/point.rs"
echo
echo "== kestvec-expand examples/point.rs"
"$root/build/kestvec-expand" "$root/examples/point.rs"

if ! cargo --version >/dev/null 2>&1; then
  echo
  echo "demo.sh: cargo not found; the demo crate needs Rust 1.85 or later" >&2
elif [[ -f "$root/examples/demo/Cargo.toml" ]]; then
  echo
  echo "== cargo run (examples/demo)"
  CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}" \
    cargo run --quiet --offline --manifest-path "$root/examples/demo/Cargo.toml"
fi
