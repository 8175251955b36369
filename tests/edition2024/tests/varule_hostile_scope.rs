//! The derive(VarULE) hostile-scope test of the edition 2021 e2e crate
//! (tests/e2e/tests/varule_hostile_scope.rs), compiled as edition 2024 code.

include!("../../e2e/tests/varule_hostile_scope.rs");
