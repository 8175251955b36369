#!/usr/bin/env bash
# The kestvec-expand command line: output, error format, exit statuses.
#   expand_cli_test.sh KESTVEC_EXPAND ROOT
set -euo pipefail
tool="$1"
root="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$("$tool" --no-format "$root/examples/point.rs")" || fail "expansion exited $?"
[[ "$out" == "// #[derive(ULE)] on struct PointULE, line 4
# [ automatically_derived ] # [ allow ( deprecated ) ] unsafe impl kestvec :: ule :: ULE for PointULE"* ]] || fail "unexpected output: $out"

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

# Every use in the file, in order, each under its header; a use that fails
# is reported (status 1) and the others still expand.
set +e
out="$(printf '%s\n' '#[derive(ULE)] #[repr(transparent)] struct A(u8);' \
  'mod m { #[make_ule(BULE)] #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)] pub struct B { x: u8 } }' \
  '#[derive(ULE)] #[repr(C)] struct Bad { x: u8 }' \
  '#[derive(kestvec_derive::VarULE, Debug)] #[repr(C, packed)] struct C { x: u8, tail: str }' |
  "$tool" --no-format - 2>/dev/null)"
status=$?
set -e
[[ $status == 1 ]] || fail "a file with one misuse exited $status"
headers="$(grep '^// ' <<<"$out")"
[[ "$headers" == "// #[derive(ULE)] on struct A, line 1
// #[make_ule(BULE)] on struct B, line 2
// #[derive(VarULE)] on struct C, line 4" ]] || fail "unexpected headers: $headers"

# Format tokens that are no type once broke an invariant inside the core:
# whatever reports them, it is an error with status 1, never an abort.
set +e
err="$(printf '%s\n' '#[make_varule(FooULE)]' \
  '#[kestvec::format(kestvec::vecs::Index8 as Index16)]' \
  "struct Foo<'a> { a: &'a str, b: &'a str }" | "$tool" - 2>&1 >/dev/null)"
status=$?
set -e
[[ $status == 1 ]] || fail "an unparsable format exited $status"
[[ "$err" == "<stdin>:"*": error: "* && "$err" != *terminate* ]] || fail "unexpected error: $err"

set +e
"$tool" --bogus >/dev/null 2>&1
status=$?
set -e
[[ $status == 2 ]] || fail "a bad option exited $status"
echo "kestvec-expand command line: ok"
