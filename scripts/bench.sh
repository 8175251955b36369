#!/usr/bin/env bash
# Benchmarks: how fast one expansion is, and what #[derive(ULE)] adds to a
# build. Not part of the tests; the machine's load changes every figure, so
# everything is reported as ratios of runs taken side by side.
#   scripts/bench.sh           both parts
#   scripts/bench.sh micro     the expansion micro-benchmark only
#   scripts/bench.sh build     the cargo build comparison only
# Environment: KV_BENCH_BUILD (CMake build dir, default build-bench),
# KV_BENCH_TARGET (cargo target dir, default KV_BENCH_BUILD/cargo-target),
# KV_BENCH_ROUNDS (timed rebuilds of each crate, default 5),
# KV_BENCH_CLEAN_ROUNDS (clean builds of each dependency, default 3),
# KV_BENCH_STRUCTS (structs per crate, default 200).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BENCH_BUILD:-$root/build-bench}"
target="${KV_BENCH_TARGET:-$build/cargo-target}"
rounds="${KV_BENCH_ROUNDS:-5}"
clean_rounds="${KV_BENCH_CLEAN_ROUNDS:-3}"
structs="${KV_BENCH_STRUCTS:-200}"
what="${1:-all}"

machine() {
  echo "machine: $(nproc) cpus, load average $(cut -d' ' -f1-3 /proc/loadavg) ($1)"
}

# The median of the arguments (integers).
median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# `timed ARRAY COMMAND...` runs the command quietly and appends its wall time
# in nanoseconds to ARRAY; if it fails, shows its output and stops.
timed() {
  local -n into="$1"
  shift
  local log start end
  log="$(mktemp)"
  start="$(date +%s%N)"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "bench.sh: failed: $*" >&2
    exit 1
  fi
  end="$(date +%s%N)"
  rm -f "$log"
  into+=($((end - start)))
}

echo "== building the benchmarks ($build)"
cmake -S "$root/tools/bench" -B "$build" -G Ninja >/dev/null
ninja -C "$build" >/dev/null

micro() {
  echo
  echo "== one expansion of #[derive(ULE)] (tools/bench/expand_bench.cpp)"
  machine "before"
  "$build/expand_bench" --benchmark_repetitions=5 --benchmark_min_warmup_time=0.2 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/expand_bench.json" --benchmark_out_format=json >/dev/null 2>&1
  GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:glibc.malloc.mmap_threshold=4294967295 \
    "$build/expand_bench" --benchmark_filter='BM_Expand/(64|512)$' --benchmark_repetitions=5 \
    --benchmark_min_warmup_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/expand_bench_kept.json" --benchmark_out_format=json >/dev/null 2>&1
  python3 "$root/tools/bench/summarize_micro.py" "$build/expand_bench.json" \
    "$build/expand_bench_kept.json"
  machine "after"
}

build_cost() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo
  echo "== build cost: $structs structs of 4 fields, derived vs written by hand"
  python3 "$root/tools/bench/make_crates.py" "$work" "$root" "$build/kestvec-expand" "$structs"
  machine "before"

  local derive="$work/derive" by_hand="$work/by_hand"
  cargo_in() {
    local dir="$1"
    shift
    (cd "$dir" && CARGO_TARGET_DIR="$target" cargo "$@" --offline --quiet)
  }
  # Dependencies first, untimed, so the timed runs recompile only the
  # crate itself, as an edit-compile cycle does.
  for dir in "$derive" "$by_hand"; do
    cargo_in "$dir" build
    cargo_in "$dir" check
  done

  # Interleaved, so that a change in the machine's load hits both alike.
  local -a build_a=() build_b=() check_a=() check_b=()
  for ((i = 0; i < rounds; i++)); do
    touch "$derive/src/lib.rs"
    timed build_a cargo_in "$derive" build
    touch "$by_hand/src/lib.rs"
    timed build_b cargo_in "$by_hand" build
    touch "$derive/src/lib.rs"
    timed check_a cargo_in "$derive" check
    touch "$by_hand/src/lib.rs"
    timed check_b cargo_in "$by_hand" check
  done

  # The one-time cost: the proc-macro crate (its build script compiles the
  # C++ core) against the runtime crate, each from an empty target dir.
  local -a macro=() runtime=()
  for ((i = 0; i < clean_rounds; i++)); do
    rm -rf "$target-clean"
    timed macro env CARGO_TARGET_DIR="$target-clean" \
      cargo build --offline --quiet --manifest-path "$derive/Cargo.toml" -p kestvec-derive
    rm -rf "$target-clean"
    timed runtime env CARGO_TARGET_DIR="$target-clean" \
      cargo build --offline --quiet --manifest-path "$derive/Cargo.toml" -p kestvec
  done
  rm -rf "$target-clean"
  machine "after"

  local ba bb ca cb m r
  ba="$(median "${build_a[@]}")" bb="$(median "${build_b[@]}")"
  ca="$(median "${check_a[@]}")" cb="$(median "${check_b[@]}")"
  m="$(median "${macro[@]}")" r="$(median "${runtime[@]}")"
  echo
  printf '%-58s %s\n' "ratio of medians" "value"
  printf '%-58s %s\n' "rebuild, derived / by hand  (cargo build, $rounds rounds)" "$(ratio "$ba" "$bb")"
  printf '%-58s %s\n' "recheck, derived / by hand  (cargo check, $rounds rounds)" "$(ratio "$ca" "$cb")"
  printf '%-58s %s\n' "clean build, kestvec-derive / kestvec  ($clean_rounds rounds)" "$(ratio "$m" "$r")"
  printf '%-58s %s\n' "clean build of kestvec-derive / rebuild by hand" "$(ratio "$m" "$bb")"
  # How much of what the macro adds to a rebuild is the core's own work:
  # one steady-state expansion of a 4-field struct per struct, against the
  # extra time of the derived crate. The rest is rustc's side of the macro
  # (loading it, passing tokens through the proc_macro bridge, resolving the
  # expansion).
  if [[ -f "$build/expand_bench.json" && "$what" == all ]]; then
    local one
    one="$(python3 -c '
import json, sys
units = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run["run_name"] == "BM_Expand/4" and run.get("aggregate_name") == "median":
        print(int(run["real_time"] * units[run["time_unit"]]))
' "$build/expand_bench.json")"
    if ((ba > bb)); then
      printf '%-58s %s\n' "core expansions ($structs x 4 fields) / (derived - by hand)" \
        "$(ratio $((one * structs)) $((ba - bb)))"
    fi
  fi
}

case "$what" in
  all) micro; build_cost ;;
  micro) micro ;;
  build) build_cost ;;
  *) echo "usage: scripts/bench.sh [all|micro|build]" >&2; exit 2 ;;
esac
