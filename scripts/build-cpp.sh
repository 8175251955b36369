#!/usr/bin/env bash
# Configures and builds the C++ core, kestvec-expand and, when GoogleTest is
# there, the C++ tests.
#   scripts/build-cpp.sh BUILD_DIR [extra cmake arguments]
# Needs CMake and a C++20 compiler only; Ninja is used when present. An
# explicit -DKV_TESTS=ON makes missing GoogleTest an error.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?build directory}"
shift
"$root/scripts/deps.sh" build
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if ninja --version >/dev/null 2>&1; then
  args+=(-G Ninja)
fi
if [[ " $* " != *" -DKV_TESTS="* ]]; then
  if "$root/scripts/deps.sh" gtest 2>/dev/null; then
    args+=(-DKV_TESTS=ON)
  else
    echo "build-cpp.sh: GoogleTest not found; building kestvec-expand without the C++ tests" >&2
    args+=(-DKV_TESTS=OFF)
  fi
fi
cmake -S "$root" -B "$build" "${args[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 4)"
