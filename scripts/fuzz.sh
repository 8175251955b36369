#!/usr/bin/env bash
# Coverage-guided fuzzing of the core with libFuzzer (clang, ASan + UBSan).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# Targets (tools/fuzz):
#   fuzz_source        source text through the lexer, printer and parser
#   fuzz_ule, fuzz_varule, fuzz_make_ule, fuzz_make_varule
#                      one macro each: a use as source text, numbered and
#                      encoded as the bridge does, through the C ABI with
#                      the real generators
#   fuzz_wire          raw bytes through the C ABI, every row of the table
#                      and rows past its end
#
# Builds the targets into build-fuzz/, first replays the reproducers in
# tools/fuzz/regressions/TARGET/ (each must now pass), then runs every target
# for SECONDS (default 60), growing a corpus in build-fuzz/corpus/TARGET. A
# target keeps going after a finding, so one known fault does not hide
# others; each target's findings are listed at its end, one line per
# distinct message, with how many inputs gave it.
# The macro targets and fuzz_wire are seeded with every use of our macros
# in the repository's Rust files (goldens, UI fixtures, e2e crates, examples)
# and with the reproducers. An internal error in a macro's output is a
# finding, as a crash is, and so is any output that is not items lexing back
# to themselves, an error without a message or a span, and a run longer than
# 1 s. Findings land in build-fuzz/artifacts/TARGET/;
# replay one with `build-fuzz/TARGET FILE`, and keep it as a regression by
# copying it into tools/fuzz/regressions/TARGET/. Exits non-zero if a
# reproducer still fails or any target finds a crash, an internal error, a
# hang, a sanitizer report or runs out of memory.
#
# Environment: KV_FUZZ_BUILD (build dir), KV_FUZZ_JOBS (parallel workers per
# target, default 1), KV_FUZZ_MAX_LEN (default 4096 bytes).
#
# The last line of each target gives the inputs it ran.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
all_targets=(fuzz_source fuzz_ule fuzz_varule fuzz_make_ule fuzz_make_varule fuzz_wire)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
build="${KV_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${KV_FUZZ_JOBS:-1}"
max_len="${KV_FUZZ_MAX_LEN:-4096}"
regressions="$root/tools/fuzz/regressions"

"$root/scripts/deps.sh" fuzz
cmake -S "$root/tools/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
ninja -C "$build"

for target in "${all_targets[@]}"; do
  mkdir -p "$build/corpus/$target"
done
cp -n "$root/tools/fuzz/seeds"/*.rs "$build/corpus/fuzz_source/"
mapfile -t sources < <(git -C "$root" ls-files '*.rs' | sed "s|^|$root/|")
"$build/make_seeds" "$build/corpus" "${sources[@]}" "$root/tools/fuzz/seeds"/*.rs

status=0
for target in "${targets[@]}"; do
  [[ -d $regressions/$target ]] || continue
  cp -n "$regressions/$target"/* "$build/corpus/$target/" 2>/dev/null || true
  echo "== $target: replaying $(find "$regressions/$target" -type f | wc -l) reproducers"
  for file in "$regressions/$target"/*; do
    [[ -f $file ]] || continue
    if ! "$build/$target" -timeout=1 "$file" >"$build/replay.log" 2>&1; then
      echo "!! $target still fails on ${file#"$root"/}:" >&2
      grep -m1 -A1 "fuzz property failed" "$build/replay.log" >&2 || tail -3 "$build/replay.log" >&2
      status=1
    fi
  done
done

# What a finding says: the failed property and its detail, or the
# sanitizer's or libFuzzer's own summary.
finding_message() {
  local log
  if [[ $(basename "$2") == timeout-* ]]; then
    echo "a run longer than 1 s"
    return
  fi
  log="$("$build/$1" "$2" 2>&1 || true)"
  grep -m1 -A1 "fuzz property failed" <<<"$log" | tail -1 | grep . ||
    grep -m1 "^SUMMARY" <<<"$log" || echo "(no message)"
}

for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts"
  stamp="$build/.stamp-$target"
  touch "$stamp"
  args=(
    -max_total_time="$seconds"
    -max_len="$max_len"
    # A run longer than a second is a finding: no use of a macro may take
    # the compiler that long.
    -timeout=1
    -rss_limit_mb=2048
    -artifact_prefix="$artifacts/"
    # Workers (one by default) run one after another in child processes,
    # so the target goes on after a finding; they share the corpus.
    -fork="$jobs"
    -ignore_crashes=1
    -ignore_timeouts=1
    -ignore_ooms=1
  )
  [[ $target != fuzz_wire ]] && args+=(-dict="$root/tools/fuzz/rust.dict")
  log="$build/$target.log"
  (cd "$build" && "./$target" "${args[@]}" "corpus/$target") >"$log" 2>&1 || true
  runs="$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')"
  mapfile -t found < <(find "$artifacts" -type f -newer "$stamp")
  if [[ ${#found[@]} -gt 0 ]]; then
    status=1
    echo "!! $target: ${#found[@]} findings in $artifacts:" >&2
    for file in "${found[@]}"; do
      finding_message "$target" "$file"
    done | sort | uniq -c | sort -rn >&2
  fi
  echo "== $target: ${runs:-0} inputs in ${seconds}s, ${#found[@]} findings (log: $log)"
done
exit "$status"
