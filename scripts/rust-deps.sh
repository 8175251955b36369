#!/usr/bin/env bash
# Installs the Debian-packaged crates that the Rust test crates build against
# (they land in /usr/share/cargo/registry, see scripts/cargo-offline.toml).
# Does nothing when they are all present; otherwise needs root.
set -euo pipefail

packages=(librust-trybuild-dev)

missing=()
for package in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ "$(id -u)" -ne 0 ]]; then
  echo "rust-deps: missing ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi

echo "rust-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
