#!/usr/bin/env bash
# What a user of the published crates gets, tested from the outside:
#
# - the build script's compiler probe: a missing compiler, or one without
#   C++20, fails with one message naming CXX;
# - the packages: both crates are packaged and unpacked, their own tests
#   (doctests included) run from the unpacked copies, and a user crate that
#   depends on `kestvec` alone, with the `derive` feature, and sees nothing
#   but the unpacked copies builds every `rust` example of the READMEs as an
#   example and a doctest, in editions 2021 and 2024, passes clippy with
#   warnings denied and runs the examples in debug and release; and one
#   that renames the dependency and names it `kestvec` with `extern crate`.
#
# Crates come from Debian's packaged registry (scripts/cargo-offline.toml).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OFFLINE_CONFIG="$ROOT/scripts/cargo-offline.toml"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$ROOT/target}"
export RUSTFLAGS="-D warnings"
export CARGO_TERM_COLOR="${CARGO_TERM_COLOR:-never}"
work="$CARGO_TARGET_DIR/package-tests"
mkdir -p "$work"

section() {
  printf '\n==== %s [%ss elapsed] ====\n' "$*" "$SECONDS"
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
offline_cargo() {
  local subcommand="$1"
  shift
  cargo "$subcommand" --config "$OFFLINE_CONFIG" "$@"
}

section "build script: the compiler probe"
# `probe VAR=VALUE`: builds the macro crate with that setting, which must fail
# with one message that names CXX and the C++ standard.
probe() {
  local status
  set +e
  out="$(env "$1" cargo build --offline --quiet --lib --manifest-path "$ROOT/Cargo.toml" \
    --target-dir "$work/probe" 2>&1)"
  status=$?
  set -e
  [[ $status != 0 ]] || fail "$1: the build succeeded"
  local messages lines
  messages="$(grep -c 'error: kestvec-derive: needs a C++20 compiler' <<<"$out" || true)"
  lines="$(wc -l <<<"$out")"
  if [[ $messages != 1 || $out != *CXX* || $out == *"does not compile as one unit"* || $lines -gt 12 ]]; then
    fail "$1: expected one message naming CXX, got $lines lines:
$out"
  fi
  echo "$1: one message, $lines lines of output"
}
probe CXX=/nonexistent/c++
probe CXXFLAGS=-std=c++17
# A compiler that does C++20 is not told to install one: the flag is named.
[[ $out == *'`-std=c++17` in CXXFLAGS'* && $out != *'Install one'* ]] ||
  fail "CXXFLAGS=-std=c++17: the message does not name the flag:
$out"

section "packages: cargo package, unpacked"
# Each crate names the other by version, and neither is in a registry here:
# a patch points cargo at the other's sources while it writes the lock file.
rm -rf "$work/unpacked" "$work/package"
mkdir -p "$work/unpacked"
offline_cargo package --allow-dirty --no-verify --quiet --manifest-path "$ROOT/Cargo.toml" \
  --target-dir "$work" --config "patch.crates-io.kestvec.path=\"$ROOT/runtime\""
offline_cargo package --allow-dirty --no-verify --quiet --manifest-path "$ROOT/runtime/Cargo.toml" \
  --target-dir "$work" --config "patch.crates-io.kestvec-derive.path=\"$ROOT\""
for crate in "$work"/package/*.crate; do
  tar -xzf "$crate" -C "$work/unpacked"
done
# A package stamps every file with one fixed time, so cargo would take the
# copy unpacked here for the one built from other sources in an earlier run
# and reuse what it built then: the unpacked files get the time they were
# written.
find "$work/unpacked" -type f -exec touch {} +
derive_dir="$work/unpacked/kestvec-derive-0.1.0"
runtime_dir="$work/unpacked/kestvec-0.1.0"
# Each package's README is its own (the macro crate's is bridge/README.md).
for file in "$derive_dir"/{bridge/README.md,LICENSE-MIT,LICENSE-APACHE} \
  "$runtime_dir"/{README.md,LICENSE-MIT,LICENSE-APACHE}; do
  [[ -s "$file" ]] || fail "the package has no ${file#"$work/unpacked/"}"
done
grep -q '^publish = false' "$runtime_dir/Cargo.toml" && fail "kestvec is not publishable"

section "packages: each crate's own tests, from the unpacked copy"
unpacked_target="$work/target"
offline_cargo test --quiet --manifest-path "$derive_dir/Cargo.toml" --target-dir "$unpacked_target" \
  --config "patch.crates-io.kestvec.path=\"$runtime_dir\""
offline_cargo test --quiet --all-features --manifest-path "$runtime_dir/Cargo.toml" \
  --target-dir "$unpacked_target" --config "patch.crates-io.kestvec-derive.path=\"$derive_dir\""

section "packages: a user crate on kestvec alone, with the README examples"
# `extract README NAME`: every ```rust block of README as examples/NAME_N.rs.
extract() {
  awk -v dir="$2" -v name="$3" '
    /^```rust$/ { n++; file = sprintf("%s/%s_%d.rs", dir, name, n); inside = 1; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print > file }
  ' "$1"
}
user_crate() {
  local edition="$1" dir="$work/user-$1"
  rm -rf "$dir"
  mkdir -p "$dir/src" "$dir/examples"
  extract "$ROOT/README.md" "$dir/examples" repository
  extract "$derive_dir/bridge/README.md" "$dir/examples" kestvec_derive
  extract "$runtime_dir/README.md" "$dir/examples" kestvec
  cat >"$dir/Cargo.toml" <<EOF
[package]
name = "kestvec-user"
version = "0.0.0"
edition = "$edition"
publish = false

[workspace]

[dependencies]
kestvec = { version = "0.1", features = ["derive"] }

# The unpacked packages stand in for the registry, and nothing else does.
[patch.crates-io]
kestvec = { path = "$runtime_dir" }
kestvec-derive = { path = "$derive_dir" }
EOF
  {
    echo '//! The README examples, as doctests.'
    for example in "$dir"/examples/*.rs; do
      echo '//!'
      echo '//! ```'
      sed 's#^#//! #; s#[[:space:]]*$##' "$example"
      echo '//! ```'
    done
  } >"$dir/src/lib.rs"
  echo "$dir"
}
for edition in 2021 2024; do
  dir="$(user_crate "$edition")"
  count="$(find "$dir/examples" -name '*.rs' | wc -l)"
  ((count >= 6)) || fail "only $count README examples found"
  echo "edition $edition: $count README examples"
  manifest=(--manifest-path "$dir/Cargo.toml" --target-dir "$work/user-target")
  offline_cargo clippy --quiet "${manifest[@]}" --all-targets -- -D warnings
  offline_cargo test --quiet "${manifest[@]}" --doc
  profiles=(--profile=dev)
  [[ $edition == 2021 ]] && profiles+=(--release)
  for profile in "${profiles[@]}"; do
    for example in "$dir"/examples/*.rs; do
      name="$(basename "$example" .rs)"
      offline_cargo run --quiet "${manifest[@]}" "$profile" --example "$name" >/dev/null ||
        fail "README example $name ($profile, edition $edition)"
    done
  done
done

section "packages: a user crate that renames the dependency"
# The generated code names the runtime `kestvec`; `extern crate … as kestvec`
# is how a crate that calls it something else provides that name.
dir="$work/user-renamed"
rm -rf "$dir"
mkdir -p "$dir/src"
cat >"$dir/Cargo.toml" <<EOF
[package]
name = "kestvec-user-renamed"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
kv = { package = "kestvec", version = "0.1", features = ["derive"] }

[patch.crates-io]
kestvec = { path = "$runtime_dir" }
kestvec-derive = { path = "$derive_dir" }
EOF
cat >"$dir/src/main.rs" <<'RUST'
extern crate kv as kestvec;

use kv::ule::{encode_varule_to_box, VarULE, ULE};

#[kv::make_ule(LevelULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
pub enum Level {
    Low = 0,
    High = 1,
}

#[kv::make_varule(LabelULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Label<'a> {
    pub level: Level,
    pub text: &'a str,
}

fn main() {
    assert!(LevelULE::parse_bytes(&[1, 2]).is_err());
    assert_eq!(Level::new_from_u8(0), Some(Level::Low));
    let label = Label { level: Level::High, text: "hot" };
    let boxed: Box<LabelULE> = encode_varule_to_box(&label);
    assert_eq!(Label::from(&*boxed), label);
    assert!(LabelULE::parse_bytes(&boxed.as_bytes()[..1]).is_ok());
}
RUST
offline_cargo clippy --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$work/user-target" \
  -- -D warnings
offline_cargo run --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$work/user-target"

section "packages: all passed"
