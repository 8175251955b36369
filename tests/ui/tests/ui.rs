//! Compile errors of the four macros (`#[derive(ULE)]`, `#[derive(VarULE)]`,
//! `#[make_ule]`, `#[make_varule]`) as a user sees them: each fixture under
//! `fail/` must fail with exactly the message and span in its `.stderr`.
//! Regenerate the snapshots with `TRYBUILD=overwrite` and review them.
//! Each fixture under `pass/` must compile and run: forms close to a
//! mistake that are not one.

#[test]
fn compile_errors() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/fail/*.rs");
    cases.pass("tests/pass/*.rs");
}
