#!/usr/bin/env bash
# Runs the Rust side of the test suite: the runtime's own tests, the
# end-to-end crates (editions 2021 and 2024), the demo, the trybuild UI
# snapshots, and clippy over every crate, all with warnings denied.
#
# Crates come from Debian's packaged registry (scripts/cargo-offline.toml).
# Every cargo run shares one target directory and one RUSTFLAGS value, so the
# C++ core behind the proc-macro is compiled once for all of them (trybuild
# builds its fixtures in a directory of its own, so it compiles it once more).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OFFLINE_CONFIG="$ROOT/scripts/cargo-offline.toml"

"$ROOT/scripts/deps.sh" test

export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$ROOT/target}"
export RUSTFLAGS="-D warnings"
# The build script compiles the core as a few unity files and, for users,
# falls back to one file at a time when a unit does not compile; here that
# is an error, so a clash of two files' local names is seen at once.
export KESTVEC_UNITY_STRICT=1
export CARGO_TERM_COLOR="${CARGO_TERM_COLOR:-never}"
# trybuild colours its report whenever TERM allows it, terminal or not.
[[ -t 2 ]] || export NO_COLOR=1

# trybuild runs a nested cargo inside $CARGO_TARGET_DIR/tests/trybuild and
# passes it no --config, but cargo also reads configuration from every parent
# directory of where it runs: this copy gives the nested run the same
# registry, without touching the user's own cargo configuration.
mkdir -p "$CARGO_TARGET_DIR/.cargo"
cp "$OFFLINE_CONFIG" "$CARGO_TARGET_DIR/.cargo/config.toml"

section() {
  printf '\n==== %s [%ss elapsed] ====\n' "$*" "$SECONDS"
}

# `--config` goes after the subcommand: cargo-clippy forwards its arguments
# to `cargo check` but not the global ones placed before `clippy`.
offline_cargo() {
  local subcommand="$1"
  shift
  cargo "$subcommand" --config "$OFFLINE_CONFIG" "$@"
}

section "bridge crates: unit tests (the library, then the proc-macro crate)"
offline_cargo test --manifest-path "$ROOT/bridge-lib/Cargo.toml" --all-features
offline_cargo test --manifest-path "$ROOT/Cargo.toml"

section "runtime crate: unit tests"
offline_cargo test --manifest-path "$ROOT/runtime/Cargo.toml" --all-features

# Without its default features the runtime validates text with
# core::str::from_utf8 and asks the processor nothing.
section "runtime crate: unit tests without default features"
offline_cargo test --manifest-path "$ROOT/runtime/Cargo.toml" --no-default-features

# The runtime's documentation: every intra-doc link resolves, in both
# feature sets.
section "runtime crate: documentation"
for features in --all-features --no-default-features; do
  RUSTDOCFLAGS="-D warnings" offline_cargo doc --no-deps --manifest-path "$ROOT/runtime/Cargo.toml" \
    "$features"
done

section "end-to-end tests (edition 2021)"
offline_cargo test --manifest-path "$ROOT/tests/e2e/Cargo.toml"

section "end-to-end tests (edition 2024)"
offline_cargo test --manifest-path "$ROOT/tests/edition2024/Cargo.toml"

section "random shapes (fixed seed; scripts/soak.sh runs many)"
offline_cargo test --manifest-path "$ROOT/tests/random/Cargo.toml" -- --nocapture
offline_cargo clippy --manifest-path "$ROOT/tests/random/Cargo.toml" --all-targets -- -D warnings
cargo fmt --check --manifest-path "$ROOT/tests/random/Cargo.toml"

# The demo depends on the runtime with `default-features = false`, as a user
# who builds offline with nothing but the toolchain does: it builds here with
# an empty cargo home and no registry at all.
section "demo (offline, no registry)"
demo_home="$(mktemp -d)"
CARGO_HOME="$demo_home" cargo run --offline --manifest-path "$ROOT/examples/demo/Cargo.toml"
# rustdoc compiles the crate under `cfg(doc)`, where a companion is declared
# as its documentation shows it: that form must build too.
RUSTDOCFLAGS="-D warnings" CARGO_HOME="$demo_home" cargo doc --offline --no-deps \
  --document-private-items --manifest-path "$ROOT/examples/demo/Cargo.toml"
rm -rf "$demo_home"

section "UI tests (trybuild snapshots of compile errors)"
# trybuild writes its nested crate's settings to `.cargo/config`, a name
# cargo warns about; a link from it to `config.toml` is the form cargo takes
# silently, and trybuild's write goes through the link.
for crate in kestvec-ui kestvec-bridge-faults; do
  trybuild_cargo="$CARGO_TARGET_DIR/tests/trybuild/$crate/.cargo"
  mkdir -p "$trybuild_cargo"
  touch "$trybuild_cargo/config.toml"
  ln -sfn config.toml "$trybuild_cargo/config"
done
offline_cargo test --manifest-path "$ROOT/tests/ui/Cargo.toml"

section "the bridge under failure (malformed output of the core)"
offline_cargo test --manifest-path "$ROOT/tests/bridge/Cargo.toml"

for manifest in Cargo.toml bridge-lib/Cargo.toml runtime/Cargo.toml tests/e2e/Cargo.toml \
  tests/ui/Cargo.toml tests/edition2024/Cargo.toml examples/demo/Cargo.toml tests/bridge/Cargo.toml; do
  section "clippy: $manifest"
  offline_cargo clippy --manifest-path "$ROOT/$manifest" --all-targets -- -D warnings
done
section "clippy: runtime/Cargo.toml without default features"
offline_cargo clippy --manifest-path "$ROOT/runtime/Cargo.toml" --all-targets --no-default-features \
  -- -D warnings

# Every macro, option and field kind under the strictest lints a user may
# turn on (the crates' strict_lints tests deny them), with clippy's pedantic
# set on the command line as well.
for manifest in tests/e2e/Cargo.toml tests/edition2024/Cargo.toml; do
  section "strict lints: $manifest"
  offline_cargo clippy --manifest-path "$ROOT/$manifest" --test strict_lints -- \
    -D warnings -D clippy::all -D clippy::pedantic
done

# The build script compiles whatever is under src/, so the published crate
# must hold all of it: a header or an included file that the manifest's
# `include` globs miss would build here and fail for every user.
section "package holds every file under src/"
missing="$(comm -23 <(git -C "$ROOT" ls-files src | sort) \
  <(offline_cargo package --list --allow-dirty --quiet --manifest-path "$ROOT/Cargo.toml" \
    2>/dev/null | sort))"
if [[ -n "$missing" ]]; then
  echo "cargo package would leave out:" >&2
  echo "$missing" >&2
  exit 1
fi

section "rustfmt"
for manifest in Cargo.toml bridge-lib/Cargo.toml runtime/Cargo.toml tests/e2e/Cargo.toml \
  tests/ui/Cargo.toml tests/edition2024/Cargo.toml examples/demo/Cargo.toml tests/bridge/Cargo.toml; do
  cargo fmt --check --manifest-path "$ROOT/$manifest"
done

section "Rust tests: all passed"
