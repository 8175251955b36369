#!/usr/bin/env bash
# Runs every test: the C++ unit tests (built with g++, then with clang++),
# then the Rust crates that rustc compiles through our macros (end-to-end,
# UI snapshots, edition 2024, warnings and clippy), the build script's
# compiler probe, and a user crate built from the packaged crates alone.
#   KV_SANITIZE=1 scripts/test.sh   also runs the C++ tests under ASan+UBSan
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

# Everything below is required: a missing tool fails here, never a silent
# skip (as root on Debian, it is installed).
"$root/scripts/deps.sh" test

echo "== C++ unit tests"
"$root/scripts/build-cpp.sh" "$root/build" -DKV_TESTS=ON -DKV_WERROR=ON
echo "== C++ formatting"
(cd "$root" && git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

# The other supported compiler, unoptimised (it compiles fastest).
echo "== C++ unit tests built with clang++"
CXX=clang++ "$root/scripts/build-cpp.sh" "$root/build-clang" -DKV_TESTS=ON -DKV_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
ctest --test-dir "$root/build-clang" --output-on-failure -j "$jobs"

# Without GoogleTest the build holds kestvec-expand and no tests (configured
# only: the targets it would build are what is checked).
echo "== CMake without GoogleTest"
cmake -S "$root" -B "$root/build-no-gtest" -G Ninja -DKV_TESTS=AUTO \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null
if ! grep -q '^build kestvec-expand' "$root/build-no-gtest/build.ninja" ||
  grep -q kestvec_tests "$root/build-no-gtest/build.ninja"; then
  echo "FAIL: without GoogleTest, CMake should build kestvec-expand and no tests" >&2
  exit 1
fi

if [[ "${KV_SANITIZE:-0}" == 1 ]]; then
  echo "== C++ unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  "$root/scripts/build-cpp.sh" "$root/build-sanitize" -DKV_TESTS=ON -DKV_SANITIZE=ON -DKV_WERROR=ON
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-sanitize" --output-on-failure -j "$jobs"
fi

# Run through bash, so that a lost executable bit cannot turn a step into a
# silent skip; a missing script fails here.
bash "$root/scripts/rust-tests.sh"
bash "$root/scripts/package-tests.sh"
