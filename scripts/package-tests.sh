#!/usr/bin/env bash
# What a user of the published crates gets, tested from the outside:
#
# - the build script's compiler probe: a missing compiler, or one without
#   C++20, fails with one message naming CXX;
# - the packages: the crates are published, in order, to a registry that
#   holds none of them (kestvec-derive-bridge, which depends on nothing,
#   kestvec-derive, which depends on it, then kestvec), without a [patch] or
#   a path; their own tests run from the unpacked packages; and a user crate that depends on `kestvec` alone, with the
#   `derive` feature, from that registry builds every `rust` example of the
#   READMEs as an example and a doctest, and the macros' doc examples as
#   doctests, in editions 2021 and 2024, passes clippy with warnings denied
#   and runs the examples in debug and release; and one that renames the
#   dependency and names it `kestvec` with `extern crate`;
# - kestvec-expand: the same probe, then `cargo install` from the
#   repository and from the registry, without CMake.
#
# Other crates come from Debian's packaged registry, which the test registry
# holds too.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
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

section "build script: the compiler probe"
# `probe MANIFEST VAR=VALUE`: builds the package (the macro crate, or
# kestvec-expand, which builds the core with the same script) with that
# setting, which must fail with one message that names the package, CXX
# and the C++ standard.
probe() {
  # `out` stays set after the call, for checks of the message itself.
  local status name
  name="$(sed -n 's/^name = "\(.*\)"$/\1/p' "$1" | head -1)"
  set +e
  out="$(env "$2" cargo build --offline --quiet --manifest-path "$1" --target-dir "$work/probe" 2>&1)"
  status=$?
  set -e
  [[ $status != 0 ]] || fail "$name, $2: the build succeeded"
  local messages lines
  messages="$(grep -c "error: $name: needs a C++20 compiler" <<<"$out" || true)"
  lines="$(wc -l <<<"$out")"
  if [[ $messages != 1 || $out != *CXX* || $out == *"does not compile as one unit"* || $lines -gt 12 ]]; then
    fail "$name, $2: expected one message naming CXX, got $lines lines:
$out"
  fi
  echo "$name, $2: one message, $lines lines of output"
}
for manifest in "$ROOT/Cargo.toml" "$ROOT/tools/expand/Cargo.toml"; do
  probe "$manifest" CXX=/nonexistent/c++
  # A standard that takes away what the core is written in (C++11 has no
  # `inline` variables): the build stops at the probe.
  probe "$manifest" CXXFLAGS=-std=c++11
  # A compiler that does C++20 is not told to install one: the flag is named.
  [[ $out == *'`-std=c++11` in CXXFLAGS'* && $out != *'Install one'* ]] ||
    fail "$manifest, CXXFLAGS=-std=c++11: the message does not name the flag:
$out"
done

section "packages: published in order to an empty registry"
# A registry as a user's cargo sees it: a directory source that holds the
# crates of Debian's registry and, once each is published, ours; crates.io
# is replaced by it, and nothing else points cargo at our sources (no
# [patch], no path). kestvec-derive-bridge depends on nothing and goes
# first; kestvec-derive, which depends on it, then finds it there, and
# kestvec finds kestvec-derive.
registry="$work/registry"
registry_config="$work/registry.toml"
rm -rf "$registry" "$work/unpacked" "$work/package"
mkdir -p "$registry" "$work/unpacked"
for crate in /usr/share/cargo/registry/*/; do
  ln -s "${crate%/}" "$registry/"
done
cat >"$registry_config" <<EOF
[source.crates-io]
replace-with = "kestvec-test-registry"

[source.kestvec-test-registry]
directory = "$registry"

[net]
offline = true
EOF
registry_cargo() {
  local subcommand="$1"
  shift
  cargo "$subcommand" --config "$registry_config" "$@"
}
# `publish MANIFEST NAME`: packages the crate against the registry as it
# is, and adds the package to it.
publish() {
  registry_cargo package --allow-dirty --no-verify --quiet --manifest-path "$1" --target-dir "$work"
  local crate="$work/package/$2-0.1.0.crate"
  tar -xzf "$crate" -C "$registry"
  printf '{"package":"%s","files":{}}' "$(sha256sum "$crate" | cut -d' ' -f1)" \
    >"$registry/$2-0.1.0/.cargo-checksum.json"
  tar -xzf "$crate" -C "$work/unpacked"
  echo "published $2 0.1.0"
}
publish "$ROOT/bridge-lib/Cargo.toml" kestvec-derive-bridge
publish "$ROOT/Cargo.toml" kestvec-derive
publish "$ROOT/runtime/Cargo.toml" kestvec
publish "$ROOT/tools/expand/Cargo.toml" kestvec-expand
# A package stamps every file with one fixed time, so cargo would take the
# copy unpacked here for the one built from other sources in an earlier run
# and reuse what it built then: the unpacked files get the time they were
# written.
find "$work/unpacked" -type f -exec touch {} +
bridge_dir="$work/unpacked/kestvec-derive-bridge-0.1.0"
derive_dir="$work/unpacked/kestvec-derive-0.1.0"
runtime_dir="$work/unpacked/kestvec-0.1.0"
# Each package's README is its own (the macro crate's is bridge/README.md);
# each manifest says where the sources and the documentation are.
for file in "$derive_dir"/{bridge/README.md,LICENSE-MIT,LICENSE-APACHE} \
  "$runtime_dir"/{README.md,LICENSE-MIT,LICENSE-APACHE} \
  "$bridge_dir"/{LICENSE-MIT,LICENSE-APACHE,fixtures/input.hex,fixtures/output.hex}; do
  [[ -s "$file" ]] || fail "the package has no ${file#"$work/unpacked/"}"
done
for manifest in "$bridge_dir/Cargo.toml" "$derive_dir/Cargo.toml" "$runtime_dir/Cargo.toml"; do
  for field in repository documentation; do
    grep -q "^$field = \"https://" "$manifest" || fail "${manifest#"$work/"} has no $field"
  done
  grep -q '^publish = false' "$manifest" && fail "${manifest#"$work/"} is not publishable"
done

section "packages: each crate's own tests, from the unpacked copy"
unpacked_target="$work/target"
registry_cargo test --quiet --manifest-path "$bridge_dir/Cargo.toml" --target-dir "$unpacked_target"
registry_cargo test --quiet --manifest-path "$derive_dir/Cargo.toml" --target-dir "$unpacked_target"
registry_cargo test --quiet --all-features --manifest-path "$runtime_dir/Cargo.toml" \
  --target-dir "$unpacked_target"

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

EOF
  # The macros' doc examples, which their own crate cannot run (see its
  # manifest), join the README examples as doctests.
  mkdir -p "$dir/doc-examples"
  awk -v dir="$dir/doc-examples" '
    /^ *\/\/\/ ```$/ && !inside { n++; file = sprintf("%s/macro_%d.rs", dir, n); inside = 1; next }
    /^ *\/\/\/ ```$/ && inside { inside = 0; close(file); next }
    inside { sub(/^ *\/\/\/ ?/, ""); print > file }
  ' "$derive_dir/bridge/src/lib.rs"
  {
    echo "//! The README examples and the macros' doc examples, as doctests."
    for example in "$dir"/examples/*.rs "$dir"/doc-examples/*.rs; do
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
  macros="$(find "$dir/doc-examples" -name '*.rs' | wc -l)"
  ((macros == 4)) || fail "$macros doc examples of the macros found, not 4"
  echo "edition $edition: $count README examples, $macros doc examples of the macros"
  manifest=(--manifest-path "$dir/Cargo.toml" --target-dir "$work/user-target")
  registry_cargo clippy --quiet "${manifest[@]}" --all-targets -- -D warnings
  registry_cargo test --quiet "${manifest[@]}" --doc
  profiles=(--profile=dev)
  [[ $edition == 2021 ]] && profiles+=(--release)
  for profile in "${profiles[@]}"; do
    for example in "$dir"/examples/*.rs; do
      name="$(basename "$example" .rs)"
      registry_cargo run --quiet "${manifest[@]}" "$profile" --example "$name" >/dev/null ||
        fail "README example $name ($profile, edition $edition)"
    done
  done
done

section "packages: kestvec-expand, installed by cargo"
# From the repository and from the registry, as a user of cargo-expand
# would install it: cargo and a C++20 compiler, no CMake.
expand_check() {
  local tool="$1/bin/kestvec-expand" out status
  out="$("$tool" "$ROOT/examples/point.rs")"
  [[ $out == "// #[derive(ULE)] on struct PointULE, line "* && $out == *"unsafe impl kestvec::ule::ULE for PointULE"* ]] ||
    fail "$tool: no expansion of examples/point.rs:
$out"
  set +e
  out="$("$tool" --no-format "$ROOT/tests/golden/fail_ule_repr_c.rs" 2>&1)"
  status=$?
  set -e
  [[ $status == 1 && $out == *"fail_ule_repr_c.rs:"*": error: "* ]] ||
    fail "$tool: a misuse gave status $status:
$out"
  echo "$tool: expands, and reports a misuse"
}
rm -rf "$work/install-path" "$work/install-registry"
registry_cargo install --quiet --path "$ROOT/tools/expand" --root "$work/install-path" \
  --target-dir "$work/install-target"
expand_check "$work/install-path"
registry_cargo install --quiet kestvec-expand --root "$work/install-registry" \
  --target-dir "$work/install-target"
expand_check "$work/install-registry"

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
registry_cargo clippy --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$work/user-target" \
  -- -D warnings
registry_cargo run --quiet --manifest-path "$dir/Cargo.toml" --target-dir "$work/user-target"

section "packages: all passed"
