//! The derive(VarULE) tests of the edition 2021 e2e crate
//! (tests/e2e/tests/varule_derive.rs), compiled as edition 2024 code.

include!("../../e2e/tests/varule_derive.rs");
