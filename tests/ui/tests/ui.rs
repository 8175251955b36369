//! Compile errors of the four macros (`#[derive(ULE)]`, `#[derive(VarULE)]`,
//! `#[make_ule]`, `#[make_varule]`) as a user sees them: each fixture under
//! `fail/` must fail with exactly the message and span in its `.stderr`.
//! Regenerate the snapshots with `TRYBUILD=overwrite` and review them.

#[test]
fn compile_errors() {
    trybuild::TestCases::new().compile_fail("tests/fail/*.rs");
}
