#!/bin/sh
# Builds and checks the kestvec runtime crate the way CI does: offline, with
# Debian's packaged crates standing in for crates.io (the optional `serde`
# dependency must resolve even when the feature is off), warnings as errors.
#
# Usage: runtime/check.sh   (CARGO_TARGET_DIR is honoured)
set -eu
cd "$(dirname "$0")"

registry=/usr/share/cargo/registry
if ! ls -d "$registry"/serde-1.* >/dev/null 2>&1; then
    apt-get update && apt-get install -y librust-serde-dev
fi

run() {
    sub="$1"
    shift
    cargo "$sub" --offline \
        --config 'source.crates-io.replace-with="debian-packaged"' \
        --config "source.debian-packaged.directory=\"$registry\"" "$@"
}

export RUSTFLAGS="${RUSTFLAGS:-} -D warnings"
export RUSTDOCFLAGS="${RUSTDOCFLAGS:-} -D warnings"
cargo fmt --check
run build
run test
run test --features serde
run clippy --all-targets -- -D warnings
run clippy --all-targets --features serde -- -D warnings
run doc --no-deps
