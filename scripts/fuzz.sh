#!/usr/bin/env bash
# Coverage-guided fuzzing of the core with libFuzzer (clang, ASan + UBSan).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the targets of tools/fuzz into build-fuzz/ and runs each for SECONDS
# (default 60), growing a corpus in build-fuzz/corpus/TARGET from the seeds in
# tools/fuzz/seeds. Crashing inputs land in build-fuzz/artifacts/TARGET/;
# replay one with `build-fuzz/TARGET FILE`. Exits non-zero if any target
# finds a crash, a hang, a sanitizer report or runs out of memory.
#
# Environment: KV_FUZZ_BUILD (build dir), KV_FUZZ_JOBS (parallel workers per
# target, default 1), KV_FUZZ_MAX_LEN (default 4096 bytes).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_source fuzz_wire)
build="${KV_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${KV_FUZZ_JOBS:-1}"
max_len="${KV_FUZZ_MAX_LEN:-4096}"

cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C "$build"

seeds="$root/tools/fuzz/seeds"
mkdir -p "$build/corpus/fuzz_source" "$build/corpus/fuzz_wire"
cp -n "$seeds"/*.rs "$build/corpus/fuzz_source/"
"$build/make_wire_seeds" "$build/corpus/fuzz_wire" "$seeds"/*.rs

status=0
for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts"
  args=(
    -max_total_time="$seconds"
    -max_len="$max_len"
    -timeout=10
    -rss_limit_mb=2048
    -print_final_stats=1
    -artifact_prefix="$artifacts/"
  )
  [[ $target == fuzz_source ]] && args+=(-dict="$root/tools/fuzz/rust.dict")
  if [[ $jobs -gt 1 ]]; then
    # Workers share the corpus; each runs until the time is up.
    args+=(-fork="$jobs" -ignore_crashes=0)
  fi
  if ! (cd "$build" && "./$target" "${args[@]}" "corpus/$target"); then
    echo "!! $target failed; inputs in $artifacts" >&2
    status=1
  fi
done
exit "$status"
