#!/usr/bin/env bash
# Installs the Debian packages the C++ build and tests need, when missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
fi
