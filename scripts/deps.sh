#!/usr/bin/env bash
# Checks that the tools this repository's scripts need are there, by running
# them (or, for a library or a crate, by compiling against it or finding its
# sources), and installs the missing ones through apt-get when it can (as
# root on Debian). Otherwise it says what is missing and what each one is
# for, and exits 1, so that the caller can go on without it or stop.
#
#   scripts/deps.sh [GROUP...]    groups: build, gtest, test (the default),
#                                 bench, validators, fuzz
#
# Debian packages crates as librust-*-dev; they land in
# /usr/share/cargo/registry, see scripts/cargo-offline.toml.
set -euo pipefail

registry=/usr/share/cargo/registry
cxx="${CXX:-c++}"

# Each requirement: what it is, what it is for, its Debian package, and the
# check that tells it is there.
declare -A about package check
need() {
  about[$1]="$2"
  package[$1]="$3"
  check[$1]="$4"
}
compiles() {
  printf '#include <%s>\nint main() {}\n' "$1" |
    $cxx -std=c++20 -fsyntax-only -x c++ - >/dev/null 2>&1
}
has_crate() {
  compgen -G "$registry/$1-[0-9]*" >/dev/null
}
need cmake "CMake 3.20 or later (configures the C++ build)" cmake "cmake --version"
need cxx "a C++20 compiler, \$CXX or c++ (g++ 10 or clang 12 and later)" g++ \
  "printf 'int main() { return __cplusplus >= 202002L ? 0 : 1; }' | $cxx -std=c++20 -x c++ -o /dev/null - "
need ninja "Ninja (builds faster; make serves without it)" ninja-build "ninja --version"
need gtest "GoogleTest (the C++ unit tests)" libgtest-dev "compiles gtest/gtest.h"
need clang-format "clang-format (the C++ formatting check)" clang-format "clang-format --version"
need clang "clang++ (the C++ tests run with it as well as with g++)" clang "clang++ --version"
# Debian's own Rust is older than 1.85: the toolchain comes from rustup.
need cargo "cargo and rustc 1.85 or later (the Rust tests; https://rustup.rs)" - "cargo --version"
need trybuild "the trybuild crate (UI tests)" librust-trybuild-dev "has_crate trybuild"
need bincode "the bincode crate (serde tests)" librust-bincode-dev "has_crate bincode"
need python3 "Python 3 (benchmark reports)" python3 "python3 --version"
need benchmark "Google Benchmark (micro-benchmarks)" libbenchmark-dev "compiles benchmark/benchmark.h"
need zerocopy "the zerocopy and zerocopy-derive crates (benchmark peer)" \
  "librust-zerocopy-dev librust-zerocopy-derive-dev" "has_crate zerocopy && has_crate zerocopy-derive"
need bytecheck "the bytecheck crate (validator benchmark peer)" librust-bytecheck-dev \
  "has_crate bytecheck"
need rkyv "the rkyv crate (make_varule's benchmark peer)" librust-rkyv-dev "has_crate rkyv"
# Every test crate builds the runtime with its default features.
need simdutf8 "the simdutf8 crate (the runtime's default UTF-8 validator; validator benchmark peer)" \
  librust-simdutf8-dev "has_crate simdutf8"

declare -A groups=(
  # kestvec-expand and the core alone.
  [build]="cmake cxx"
  [gtest]="gtest"
  # Everything scripts/test.sh runs.
  [test]="cmake cxx ninja gtest clang-format clang cargo trybuild bincode simdutf8"
  [bench]="cmake cxx ninja benchmark python3 cargo zerocopy bytecheck rkyv"
  [validators]="cargo bytecheck simdutf8"
  [fuzz]="cmake cxx ninja clang"
)

wanted=()
for group in "${@:-test}"; do
  if [[ -z "${groups[$group]:-}" ]]; then
    echo "deps.sh: unknown group '$group' (known: ${!groups[*]})" >&2
    exit 2
  fi
  read -r -a names <<<"${groups[$group]}"
  wanted+=("${names[@]}")
done

missing_now() {
  local name
  for name in "${wanted[@]}"; do
    if ! eval "${check[$name]}" >/dev/null 2>&1 && [[ " $* " != *" $name "* ]]; then
      set -- "$@" "$name"
    fi
  done
  echo "$@"
}

read -r -a missing <<<"$(missing_now)"
((${#missing[@]})) || exit 0

if [[ "$(id -u)" -eq 0 ]] && command -v apt-get >/dev/null; then
  packages=()
  for name in "${missing[@]}"; do
    [[ ${package[$name]} == - ]] && continue
    read -r -a pkgs <<<"${package[$name]}"
    packages+=("${pkgs[@]}")
  done
  if ((${#packages[@]})); then
    echo "== installing ${packages[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${packages[@]}"
    read -r -a missing <<<"$(missing_now)"
    ((${#missing[@]})) || exit 0
  fi
fi

echo "deps.sh: missing:" >&2
for name in "${missing[@]}"; do
  if [[ ${package[$name]} == - ]]; then
    echo "  - ${about[$name]}" >&2
  else
    echo "  - ${about[$name]} (Debian: ${package[$name]})" >&2
  fi
done
if [[ "$(id -u)" -ne 0 ]] && command -v apt-get >/dev/null; then
  echo "deps.sh: run this script as root to install them" >&2
fi
exit 1
