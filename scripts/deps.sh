#!/usr/bin/env bash
# Installs the Debian packages this repository's scripts need, when missing:
# one list for the C++ build and tests and for the Rust crates (Debian
# packages crates as librust-*-dev; they land in /usr/share/cargo/registry,
# see scripts/cargo-offline.toml).
#
#   scripts/deps.sh [GROUP...]    groups: test (the default), bench, validators, fuzz
#
# Does nothing when everything is present; otherwise needs root.
set -euo pipefail

declare -A groups=(
  # simdutf8: the runtime's default UTF-8 validator, which every test crate
  # builds with.
  [test]="cmake ninja-build g++ libgtest-dev clang-format librust-trybuild-dev librust-bincode-dev librust-simdutf8-dev"
  # The peer the benchmark compares against, its runtime crate, and the
  # micro-benchmarks' library.
  [bench]="cmake ninja-build g++ libbenchmark-dev python3 librust-zerocopy-derive-dev librust-zerocopy-dev"
  # The peers of the validator benchmark (simdutf8 is also the runtime's
  # default UTF-8 validator).
  [validators]="librust-bytecheck-dev librust-simdutf8-dev"
  [fuzz]="cmake ninja-build clang"
)

wanted=()
for group in "${@:-test}"; do
  if [[ -z "${groups[$group]:-}" ]]; then
    echo "deps.sh: unknown group '$group' (known: ${!groups[*]})" >&2
    exit 2
  fi
  read -r -a packages <<<"${groups[$group]}"
  wanted+=("${packages[@]}")
done

missing=()
for package in "${wanted[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" && " ${missing[*]} " != *" $package "* ]]; then
    missing+=("$package")
  fi
done
((${#missing[@]})) || exit 0

if [[ "$(id -u)" -ne 0 ]]; then
  echo "deps.sh: missing ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi
echo "== installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
