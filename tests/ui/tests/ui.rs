//! Compile errors of `#[derive(ULE)]` as a user sees them: each fixture under
//! `fail/` must fail with exactly the message and span in its `.stderr`.
//! Regenerate the snapshots with `TRYBUILD=overwrite` and review them.

#[test]
fn derive_ule_errors() {
    trybuild::TestCases::new().compile_fail("tests/fail/*.rs");
}
