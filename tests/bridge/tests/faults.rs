//! The bridge when the core's output is broken: each use under `fail/` runs
//! its macro in the core, has the output replaced by a malformed one
//! (`kestvec_derive::__core_fault!`, with the `test-faults` feature) and
//! must give one compile error that names the macro and says what is wrong,
//! as in its `.stderr`. Regenerate the snapshots with `TRYBUILD=overwrite`
//! and review them.

#[test]
fn malformed_core_output_is_one_compile_error_naming_the_macro() {
    trybuild::TestCases::new().compile_fail("tests/fail/*.rs");
}
