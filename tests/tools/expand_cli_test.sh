#!/usr/bin/env bash
# The kestvec-expand command line: output, error format, exit statuses.
#   expand_cli_test.sh KESTVEC_EXPAND ROOT
set -euo pipefail
tool="$1"
root="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$("$tool" --no-format "$root/examples/point.rs")" || fail "expansion exited $?"
[[ "$out" == "# [ automatically_derived ] # [ allow ( deprecated ) ] unsafe impl kestvec :: ule :: ULE for PointULE"* ]] || fail "unexpected output: $out"

stdin_out="$("$tool" --no-format - < "$root/examples/point.rs")" || fail "stdin exited $?"
[[ "$stdin_out" == "$out" ]] || fail "standard input gives a different expansion"

set +e
err="$("$tool" "$root/tests/tools/fixtures/misuse.rs" 2>&1 >/dev/null)"
status=$?
set -e
[[ $status == 1 ]] || fail "misuse exited $status"
expected="$root/tests/tools/fixtures/misuse.rs:2:1: error: derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type
  |
2 | / #[repr(C)]
3 | | pub struct Point {
4 | |     x: u8,
5 | | }
  | |_^"
[[ "$err" == "$expected" ]] || fail "unexpected error: $err"

# A span on one line: carets under it, the tab shown as four spaces.
set +e
err="$(printf '#[derive(ULE)]\n#[repr(C, packed)]\n\tstruct S<T> { a: T }\n' | "$tool" - 2>&1 >/dev/null)"
status=$?
set -e
[[ $status == 1 ]] || fail "generics exited $status"
expected="<stdin>:3:10: error: derive(ULE) must be applied to a struct without any generics
  |
3 |     struct S<T> { a: T }
  |             ^^^"
[[ "$err" == "$expected" ]] || fail "unexpected error: $err"

set +e
"$tool" --bogus >/dev/null 2>&1
status=$?
set -e
[[ $status == 2 ]] || fail "a bad option exited $status"
echo "kestvec-expand command line: ok"
