//! The hostile-scope test of the edition 2021 e2e crate
//! (tests/e2e/tests/hostile_scope.rs), compiled as edition 2024 code.

include!("../../e2e/tests/common/hostile_scope_body.rs");
