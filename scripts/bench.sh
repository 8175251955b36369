#!/usr/bin/env bash
# Benchmarks: what our macros cost a user's build. Not part of the tests; the
# machine's load changes every figure, so the variants of each comparison
# run interleaved, round by round, and are reported as medians (with the
# fastest and slowest round, for the spread) and ratios of medians.
#
#   scripts/bench.sh [PART...]     default: all of them, in this order
#     expansion  rustc's macro_expand_crate (-Z time-passes) on STRUCTS
#                structs of 4 fields and on STRUCTS/10 of 64 fields, for
#                ours (debug bridge; with build-override opt-level 3; with the
#                core at -O2 and at -Og), replay, floor, zerocopy-derive 0.3 and
#                bytecheck 0.6's CheckBytes
#     build      rebuild and recheck of a crate deriving ULE on STRUCTS
#                structs against the same crate with the impls by hand;
#                then cargo check of it against bytecheck 0.6's CheckBytes
#                and against our output written out with and without the
#                layout proofs, make_varule against rkyv 0.7's Archive
#                with CheckBytes (expansion and check), and one
#                make_varule or derive(ULE) struct of 250, 1000 and 4000
#                fields (check time against the field count)
#     clean      clean build of a crate depending on us against one
#                depending on zerocopy-derive, with 2 jobs, with 2 jobs on 2
#                cores (taskset), and with all cores; the core at -O1, -Og
#                and -O2
#     growth     kestvec-expand on one struct of 100 to 40 000 fields:
#                time and peak memory against fields and output size
#     micro      the core's expansion micro-benchmark, stage by stage
#
# Environment: KV_BENCH_BUILD (CMake build dir, default build-bench),
# KV_BENCH_ROUNDS (rounds of each comparison, default 3),
# KV_BENCH_STRUCTS (default 2000).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BENCH_BUILD:-$root/build-bench}"
rounds="${KV_BENCH_ROUNDS:-3}"
structs="${KV_BENCH_STRUCTS:-2000}"
config="$root/scripts/cargo-offline.toml"
parts=("$@")
((${#parts[@]})) || parts=(expansion build clean growth micro)

work="$(mktemp -d "${TMPDIR:-/tmp}/kestvec-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

machine() {
  echo "machine: $(nproc) cpus, load average $(cut -d' ' -f1-3 /proc/loadavg) ($1)"
}

# `stats V...`: "median (min-max)" of the values, in seconds with 2 decimals
# (values are in seconds).
stats() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }'
}
median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}

# `run_quiet COMMAND...`: runs it, showing its output only if it fails.
run_quiet() {
  local log
  log="$(mktemp)"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "bench.sh: failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}

# `seconds COMMAND...`: runs it quietly and prints its wall time in seconds.
seconds() {
  local start end
  start="$(date +%s%N)"
  run_quiet "$@"
  end="$(date +%s%N)"
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

cargo_quiet() {
  cargo "$@" --config "$config" --quiet
}

echo "== building kestvec-expand and the micro-benchmarks ($build)"
"$root/scripts/deps.sh" bench
cmake -S "$root/tools/bench" -B "$build" -G Ninja >/dev/null
ninja -C "$build" >/dev/null
expand="$build/kestvec-expand"

# `expansion_seconds CRATE TARGET [ENV...]`: rustc's macro_expand_crate time
# for CRATE, recompiled alone (its dependencies are built already).
expansion_seconds() {
  local dir="$1" target="$2"
  shift 2
  touch "$dir/src/lib.rs"
  local log="$work/rustc.log"
  if ! env RUSTC_BOOTSTRAP=1 CARGO_TARGET_DIR="$target" "$@" \
    cargo rustc --lib --profile=check --config "$config" --quiet \
    --manifest-path "$dir/Cargo.toml" -- -Z time-passes >"$log" 2>&1; then
    cat "$log" >&2
    echo "bench.sh: building $dir failed" >&2
    exit 1
  fi
  awk '/macro_expand_crate$/ { gsub(";", "", $2); print $2; found = 1 }
       END { if (!found) exit 1 }' "$log" ||
    { echo "bench.sh: no macro_expand_crate time for $dir" >&2; exit 1; }
}

expansion_shape() {
  local count="$1" fields="$2"
  local dir="$work/expansion-$fields"
  local target="$work/target-expansion" target_o2="$work/target-expansion-O2"
  local target_og="$work/target-expansion-Og"
  echo
  echo "== expansion: $count structs of $fields fields, macro_expand_crate (cargo check, debug proc macros)"
  python3 "$root/tools/bench/make_crates.py" expansion "$dir" "$root" "$expand" "$count" "$fields"
  local -a variants=(ours ours-opt3 ours-O2 ours-Og replay floor zerocopy bytecheck)
  # Dependencies and the proc macros first, untimed.
  local v
  for v in "${variants[@]}"; do
    case "$v" in
      ours-O2) expansion_seconds "$dir/ours" "$target_o2" KESTVEC_CXX_OPT=-O2 >/dev/null ;;
      ours-Og) expansion_seconds "$dir/ours" "$target_og" KESTVEC_CXX_OPT=-Og >/dev/null ;;
      *) expansion_seconds "$dir/$v" "$target" >/dev/null ;;
    esac
  done
  machine "before"
  declare -A times=()
  local i t
  for ((i = 0; i < rounds; i++)); do
    for v in "${variants[@]}"; do
      case "$v" in
        ours-O2) t="$(expansion_seconds "$dir/ours" "$target_o2" KESTVEC_CXX_OPT=-O2)" ;;
        ours-Og) t="$(expansion_seconds "$dir/ours" "$target_og" KESTVEC_CXX_OPT=-Og)" ;;
        *) t="$(expansion_seconds "$dir/$v" "$target")" ;;
      esac
      times[$v]+="$t "
    done
  done
  machine "after"
  declare -A med=()
  for v in "${variants[@]}"; do
    # shellcheck disable=SC2086
    med[$v]="$(median ${times[$v]})"
    # shellcheck disable=SC2086
    printf '  %-34s %s s\n' "$v" "$(stats ${times[$v]})"
  done
  printf '  %-34s %s  (goal <= 1.15)\n' "ours / replay" "$(ratio "${med[ours]}" "${med[replay]}")"
  printf '  %-34s %s  (goal <= 1.0)\n' "ours / zerocopy" "$(ratio "${med[ours]}" "${med[zerocopy]}")"
  printf '  %-34s %s\n' "ours / bytecheck" "$(ratio "${med[ours]}" "${med[bytecheck]}")"
  printf '  %-34s %s\n' "ours-opt3 / replay" "$(ratio "${med[ours-opt3]}" "${med[replay]}")"
  printf '  %-34s %s\n' "ours-O2 (core -O2) / ours (-O1)" "$(ratio "${med[ours-O2]}" "${med[ours]}")"
  printf '  %-34s %s\n' "ours-Og (core -Og) / ours (-O1)" "$(ratio "${med[ours-Og]}" "${med[ours]}")"
  printf '  %-34s %s\n' "replay / floor" "$(ratio "${med[replay]}" "${med[floor]}")"
  printf '  %-34s %s\n' "zerocopy / replay" "$(ratio "${med[zerocopy]}" "${med[replay]}")"
}

expansion() {
  expansion_shape "$structs" 4
  expansion_shape $((structs / 10)) 64
}

build_cost() {
  local dir="$work/build" target="$work/target-build"
  echo
  echo "== build cost: $structs structs of 4 fields, derived vs written by hand"
  python3 "$root/tools/bench/make_crates.py" build "$dir" "$root" "$expand" "$structs"
  local derive="$dir/derive" by_hand="$dir/by_hand"
  in_crate() {
    local crate="$1"
    shift
    touch "$crate/src/lib.rs"
    seconds env CARGO_TARGET_DIR="$target" cargo "$@" --config "$config" --quiet \
      --manifest-path "$crate/Cargo.toml"
  }
  # Dependencies first, untimed, so the timed runs recompile only the
  # crate itself, as an edit-compile cycle does.
  local crate
  for crate in "$derive" "$by_hand"; do
    in_crate "$crate" build >/dev/null
    in_crate "$crate" check >/dev/null
  done
  machine "before"
  local -a build_a=() build_b=() check_a=() check_b=()
  local i
  for ((i = 0; i < rounds; i++)); do
    build_a+=("$(in_crate "$derive" build)")
    build_b+=("$(in_crate "$by_hand" build)")
    check_a+=("$(in_crate "$derive" check)")
    check_b+=("$(in_crate "$by_hand" check)")
  done
  machine "after"
  printf '  %-34s %s s\n' "cargo build, derived" "$(stats "${build_a[@]}")"
  printf '  %-34s %s s\n' "cargo build, by hand" "$(stats "${build_b[@]}")"
  printf '  %-34s %s s\n' "cargo check, derived" "$(stats "${check_a[@]}")"
  printf '  %-34s %s s\n' "cargo check, by hand" "$(stats "${check_b[@]}")"
  printf '  %-34s %s\n' "build, derived / by hand" \
    "$(ratio "$(median "${build_a[@]}")" "$(median "${build_b[@]}")")"
  printf '  %-34s %s  (goal <= 1.1)\n' "check, derived / by hand" \
    "$(ratio "$(median "${check_a[@]}")" "$(median "${check_b[@]}")")"
}

# `check_seconds CRATE MODE`: wall time of `cargo check` of CRATE alone
# after a touch: MODE `whole` checks it from scratch (no incremental
# cache), `again` re-checks it with the cache of the run before.
check_seconds() {
  local crate="$1" mode="$2"
  touch "$crate/src/lib.rs"
  seconds env CARGO_INCREMENTAL="$([[ $mode == whole ]] && echo 0 || echo 1)" \
    CARGO_TARGET_DIR="$work/target-check-$mode" cargo check --config "$config" --quiet \
    --manifest-path "$crate/Cargo.toml"
}

check_cost() {
  local dir="$work/check"
  echo
  echo "== cargo check against peers: $structs structs of 4 fields; $((structs / 4)) make_varule"
  echo "   structs with text and a vector; one struct of 250 to 4000 fields"
  python3 "$root/tools/bench/make_crates.py" check "$dir" "$root" "$expand" "$structs"
  local -a crates=(ours replay noproof bytecheck varule rkyv wide-0 wide-250 wide-1000
    wide-4000 wideule-250 wideule-1000 wideule-4000)
  local c mode
  for c in "${crates[@]}"; do
    for mode in whole again; do check_seconds "$dir/$c" "$mode" >/dev/null; done
  done
  # rustc's macro_expand_crate of make_varule and rkyv, from their first
  # builds above.
  expansion_seconds "$dir/varule" "$work/target-check-again" >/dev/null
  expansion_seconds "$dir/rkyv" "$work/target-check-again" >/dev/null
  machine "before"
  declare -A times=()
  local i
  for ((i = 0; i < rounds; i++)); do
    for c in "${crates[@]}"; do
      for mode in whole again; do
        times[$c-$mode]+="$(check_seconds "$dir/$c" "$mode") "
      done
    done
    times[varule-expand]+="$(expansion_seconds "$dir/varule" "$work/target-check-again") "
    times[rkyv-expand]+="$(expansion_seconds "$dir/rkyv" "$work/target-check-again") "
  done
  machine "after"
  declare -A med=()
  local key
  for key in "${!times[@]}"; do
    # shellcheck disable=SC2086
    med[$key]="$(median ${times[$key]})"
  done
  for mode in whole again; do
    echo "  -- $([[ $mode == whole ]] && echo "whole check (no incremental cache)" ||
      echo "re-check after a touch (incremental)")"
    for c in "${crates[@]}"; do
      # shellcheck disable=SC2086
      printf '  %-34s %s s\n' "$c" "$(stats ${times[$c-$mode]})"
    done
    r() { ratio "${med[$1-$mode]}" "${med[$2-$mode]}"; }
    printf '  %-34s %s  (goal <= 1.0)\n' "ours / bytecheck" "$(r ours bytecheck)"
    printf '  %-34s %s  (goal <= 1.05)\n' "replay / noproof (the proofs)" "$(r replay noproof)"
    printf '  %-34s %s\n' "ours / noproof" "$(r ours noproof)"
    printf '  %-34s %s\n' "ours / replay (the macro)" "$(r ours replay)"
    printf '  %-34s %s\n' "make_varule / rkyv" "$(r varule rkyv)"
    local kind
    for kind in wide wideule; do
      printf '  %-34s %s and %s  (goal <= 4.4)\n' "$kind 1000 / 250, 4000 / 1000" \
        "$(r "$kind-1000" "$kind-250")" "$(r "$kind-4000" "$kind-1000")"
      # The same less the check of the crate without the struct.
      printf '  %-34s %s and %s\n' "  less the empty crate's check" \
        "$(awk -v a="${med[$kind-1000-$mode]}" -v b="${med[$kind-250-$mode]}" \
          -v z="${med[wide-0-$mode]}" 'BEGIN { printf "%.2f", (a - z) / (b - z) }')" \
        "$(awk -v a="${med[$kind-4000-$mode]}" -v b="${med[$kind-1000-$mode]}" \
          -v z="${med[wide-0-$mode]}" 'BEGIN { printf "%.2f", (a - z) / (b - z) }')"
    done
  done
  # shellcheck disable=SC2086
  printf '  %-34s %s s\n' "macro_expand_crate, make_varule" "$(stats ${times[varule-expand]})"
  # shellcheck disable=SC2086
  printf '  %-34s %s s\n' "macro_expand_crate, rkyv" "$(stats ${times[rkyv-expand]})"
  printf '  %-34s %s\n' "expansion, make_varule / rkyv" \
    "$(ratio "${med[varule-expand]}" "${med[rkyv-expand]}")"
}

clean_build() {
  local dir="$work/clean"
  echo
  echo "== clean build: a crate depending on kestvec-derive vs on zerocopy-derive (syn 1 chain)"
  python3 "$root/tools/bench/make_crates.py" clean "$dir" "$root"
  # `fresh CRATE JOBS [ENV...]`: a build from an empty target directory.
  fresh() {
    local crate="$1" jobs="$2"
    shift 2
    rm -rf "$work/target-clean"
    seconds env CARGO_TARGET_DIR="$work/target-clean" "$@" cargo build -j "$jobs" \
      --config "$config" --quiet --manifest-path "$dir/$crate/Cargo.toml"
    rm -rf "$work/target-clean"
  }
  # Warm the file cache (sources, compilers) once.
  fresh clean-ours 2 >/dev/null
  fresh clean-zerocopy 2 >/dev/null
  machine "before"
  # `clean_round NAME JOBS [PREFIX...]`: one round of every variant, the
  # times appended to the arrays named NAME_ours, NAME_og, NAME_o2 and
  # NAME_zerocopy; PREFIX (`taskset -c 0,1`) runs each build under it.
  local -a j2_ours=() j2_og=() j2_o2=() j2_zerocopy=() pin_ours=() pin_og=() pin_o2=() \
    pin_zerocopy=() all_ours=() all_og=() all_o2=() all_zerocopy=()
  clean_round() {
    local name="$1" jobs="$2"
    shift 2
    local -n a_ours="${name}_ours" a_og="${name}_og" a_o2="${name}_o2" a_zc="${name}_zerocopy"
    a_ours+=("$(fresh clean-ours "$jobs" "$@")")
    a_zc+=("$(fresh clean-zerocopy "$jobs" "$@")")
    a_og+=("$(fresh clean-ours "$jobs" KESTVEC_CXX_OPT=-Og "$@")")
    a_o2+=("$(fresh clean-ours "$jobs" KESTVEC_CXX_OPT=-O2 "$@")")
  }
  local i
  for ((i = 0; i < rounds; i++)); do
    clean_round j2 2
    if command -v taskset >/dev/null; then clean_round pin 2 taskset -c 0,1; fi
    clean_round all "$(nproc)"
  done
  clean_report() {
    local name="$1" label="$2" goal="$3"
    local -n a_ours="${name}_ours" a_og="${name}_og" a_o2="${name}_o2" a_zc="${name}_zerocopy"
    ((${#a_ours[@]})) || return 0
    printf '  %-34s %s s\n' "$label kestvec-derive (core -O1)" "$(stats "${a_ours[@]}")"
    printf '  %-34s %s s\n' "$label kestvec-derive, core -Og" "$(stats "${a_og[@]}")"
    printf '  %-34s %s s\n' "$label kestvec-derive, core -O2" "$(stats "${a_o2[@]}")"
    printf '  %-34s %s s\n' "$label zerocopy-derive" "$(stats "${a_zc[@]}")"
    printf '  %-34s %s%s\n' "$label ours / zerocopy" \
      "$(ratio "$(median "${a_ours[@]}")" "$(median "${a_zc[@]}")")" "$goal"
    printf '  %-34s %s\n' "$label ours -Og / zerocopy" \
      "$(ratio "$(median "${a_og[@]}")" "$(median "${a_zc[@]}")")"
    printf '  %-34s %s\n' "$label ours -O2 / ours -O1" \
      "$(ratio "$(median "${a_o2[@]}")" "$(median "${a_ours[@]}")")"
  }
  clean_report j2 "-j2" "  (goal <= 0.5)"
  clean_report pin "-j2, 2 cores" "  (goal <= 0.5)"
  clean_report all "-j$(nproc)" ""
  machine "after"
}

growth() {
  echo
  echo "== growth: kestvec-expand --no-format on one struct of N RawBytesULE<4> fields"
  local n i
  local -a sizes=(100 1000 10000 40000)
  for n in 1 "${sizes[@]}"; do
    python3 "$root/tools/bench/make_crates.py" wide "$n" >"$work/wide-$n.rs"
  done
  machine "before"
  # `probe N`: "seconds peak_kb output_bytes" of one run.
  probe() {
    local out="$work/wide.out" start end kb
    start="$(date +%s%N)"
    kb="$({ /usr/bin/time -f '%M' "$expand" --no-format "$work/wide-$1.rs" >"$out"; } 2>&1)"
    end="$(date +%s%N)"
    echo "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }') $kb $(wc -c <"$out")"
  }
  declare -A secs=() peak=() bytes=()
  for ((i = 0; i < rounds; i++)); do
    for n in 1 "${sizes[@]}"; do
      read -r t m b < <(probe "$n")
      secs[$n]+="$t "
      peak[$n]+="$m "
      bytes[$n]="$b"
    done
  done
  machine "after"
  local base base_t
  # shellcheck disable=SC2086
  base="$(median ${peak[1]})" base_t="$(median ${secs[1]})"
  printf '  %-8s %10s %12s %12s %16s %12s\n' fields "time s" "peak MB" "output MB" \
    "(peak-base)/out" "(t-base)/field"
  local t m
  for n in "${sizes[@]}"; do
    # shellcheck disable=SC2086
    t="$(median ${secs[$n]})"
    # shellcheck disable=SC2086
    m="$(median ${peak[$n]})"
    printf '  %-8s %10.4f %12.1f %12.2f %16.1f %10.1fus\n' "$n" "$t" "$(ratio "$m" 1024)" \
      "$(ratio "${bytes[$n]}" 1048576)" "$(ratio $(((m - base) * 1024)) "${bytes[$n]}")" \
      "$(awk -v t="$t" -v b="$base_t" -v n="$n" 'BEGIN { print (t - b) / n * 1e6 }')"
  done
  echo "  (base: the run for 1 field, $(ratio "$base" 1024) MB and ${base_t} s, is the process itself and is"
  echo "   taken off; goal: (peak-base)/out <= 8, time/field and (peak-base)/out flat from 100 to 40 000)"
}

micro() {
  echo
  echo "== one expansion of #[derive(ULE)] in the core (tools/bench/expand_bench.cpp)"
  machine "before"
  "$build/expand_bench" --benchmark_repetitions="$rounds" --benchmark_min_warmup_time=0.2 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/expand_bench.json" --benchmark_out_format=json >/dev/null 2>&1
  GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295:glibc.malloc.mmap_threshold=4294967295 \
    "$build/expand_bench" --benchmark_filter='BM_Expand/(64|512)$' \
    --benchmark_repetitions="$rounds" --benchmark_min_warmup_time=0.2 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/expand_bench_kept.json" --benchmark_out_format=json >/dev/null 2>&1
  python3 "$root/tools/bench/summarize_micro.py" "$build/expand_bench.json" \
    "$build/expand_bench_kept.json"
  machine "after"
}

echo "bridge: $(git -C "$root" log -1 --format='%h %s' -- bridge/src bridge-lib/src 2>/dev/null || echo unknown)"
for part in "${parts[@]}"; do
  case "$part" in
    expansion) expansion ;;
    build)
      build_cost
      check_cost
      ;;
    clean) clean_build ;;
    growth) growth ;;
    micro) micro ;;
    *)
      echo "usage: scripts/bench.sh [expansion|build|clean|growth|micro]..." >&2
      exit 2
      ;;
  esac
done
