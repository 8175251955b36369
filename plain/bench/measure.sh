#!/usr/bin/env bash
# What the plain core costs against today's, measured side by side:
#  - compile time per character: today's core (every .cpp under src/) and
#    the plain core (plain/*.cpp) each as one unit, at the bridge's flags
#    (g++ -std=c++20 -O1 -fPIC), best of three;
#  - instructions to read a struct of 4 and of 64 fields from its wire
#    bytes (callgrind, read_bench.cpp), per read;
#  - instructions per use of `#[make_ule]` on an enum of 3 and of 200
#    variants, wire to wire (callgrind, make_ule_bench.cpp).
#   plain/bench/measure.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build-plain-bench}"
mkdir -p "$out"
flags=(-std=c++20 -O1 -fPIC -I"$root/src" -I"$root")

: >"$out/today_unity.cpp"
while IFS= read -r f; do echo "#include \"$f\"" >>"$out/today_unity.cpp"; done \
  < <(find "$root/src" -name '*.cpp' | sort)
: >"$out/plain_unity.cpp"
for f in "$root"/plain/*.cpp; do echo "#include \"$f\"" >>"$out/plain_unity.cpp"; done

# Characters of code: comments and the insides of literals left out,
# runs of blanks and blank lines folded.
chars() {
  python3 - "$@" <<'PY'
import re, sys
n = 0
for path in sys.argv[1:]:
    s = open(path, encoding="utf-8", errors="replace").read()
    s = re.sub(r"//[^\n]*", "", s)
    s = re.sub(r"/\*.*?\*/", "", s, flags=re.S)
    s = re.sub(r'R"([^(\s]*)\((.*?)\)\1"', '""', s, flags=re.S)
    s = re.sub(r'"(\\.|[^"\\\n])*"', '""', s)
    s = re.sub(r"'(\\.|[^'\\\n])'", "''", s)
    s = re.sub(r"[ \t]+", " ", s)
    s = re.sub(r"\n\s*\n", "\n", s)
    n += len(s)
print(n)
PY
}
today_chars=$(chars $(find "$root/src" -name '*.cpp' -o -name '*.hpp' -o -name '*.h'))
plain_chars=$(chars "$root"/plain/*.cpp "$root"/plain/*.hpp)

best() {
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    g++ "${flags[@]}" "$@" -c -o /dev/null
    end=$(date +%s.%N)
    local t
    t=$(echo "$end - $start" | bc)
    if [[ -z "$best" ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
  done
  echo "$best"
}
today_s=$(best "$out/today_unity.cpp")
plain_s=$(best "$out/plain_unity.cpp")
plain_nx_s=$(best -fno-exceptions -fno-rtti "$out/plain_unity.cpp")
echo "compile, one unit, g++ -O1 (best of 3), per character of code (no comments, no literals' insides):"
printf "  today: %6.2f s for %7d characters: %5.1f us per character\n" \
  "$today_s" "$today_chars" "$(echo "$today_s * 1000000 / $today_chars" | bc -l)"
printf "  plain: %6.2f s for %7d characters: %5.1f us per character\n" \
  "$plain_s" "$plain_chars" "$(echo "$plain_s * 1000000 / $plain_chars" | bc -l)"
printf "  plain, -fno-exceptions -fno-rtti: %6.2f s: %5.1f us per character\n" \
  "$plain_nx_s" "$(echo "$plain_nx_s * 1000000 / $plain_chars" | bc -l)"

g++ "${flags[@]}" -I"$root/tools/bench" -o "$out/read_bench" "$root/plain/bench/read_bench.cpp" \
  "$root/tools/bench/struct_source.cpp" "$out/plain_unity.cpp" "$out/today_unity.cpp"
# Instructions of one run of BINARY SIDE SIZE N, less those of the same
# run at 0, divided by N: the cost of one use.
per_use() {
  local binary=$1 side=$2 size=$3 n=$4
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$binary" "$side" "$size" "$1" 2>&1 |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  local base full
  base=$(count 0)
  full=$(count "$n")
  echo $(((full - base) / n))
}
echo "instructions per read of the struct from its wire bytes (callgrind):"
for fields in 4 64; do
  for side in today plain; do
    printf "  %2d fields, %s: %8d\n" "$fields" "$side" "$(per_use "$out/read_bench" "$side" "$fields" 200)"
  done
done

g++ "${flags[@]}" -o "$out/make_ule_bench" "$root/plain/bench/make_ule_bench.cpp" \
  "$out/plain_unity.cpp" "$out/today_unity.cpp"
echo "instructions per #[make_ule] on an enum, wire to wire (callgrind):"
for variants in 3 200; do
  for side in today plain; do
    printf "  %3d variants, %s: %9d\n" "$variants" "$side" \
      "$(per_use "$out/make_ule_bench" "$side" "$variants" 50)"
  done
done

g++ "${flags[@]}" -o "$out/derive_ule_bench" "$root/plain/bench/derive_ule_bench.cpp" \
  "$out/plain_unity.cpp" "$out/today_unity.cpp"
echo "instructions per #[derive(ULE)] on a struct, wire to wire (callgrind):"
for fields in 4 64 200; do
  for side in today plain; do
    printf "  %3d fields, %s: %9d\n" "$fields" "$side" \
      "$(per_use "$out/derive_ule_bench" "$side" "$fields" 20)"
  done
done

g++ "${flags[@]}" -o "$out/make_varule_bench" "$root/plain/bench/make_varule_bench.cpp" \
  "$out/plain_unity.cpp" "$out/today_unity.cpp"
echo "instructions per #[make_varule] on a struct, wire to wire (callgrind):"
for fields in 4 64 200; do
  for side in today plain; do
    printf "  %3d fields, %s: %9d\n" "$fields" "$side" \
      "$(per_use "$out/make_varule_bench" "$side" "$fields" 20)"
  done
done
