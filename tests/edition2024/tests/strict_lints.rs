//! The strict-lints test of the edition 2021 e2e crate
//! (`tests/e2e/tests/strict_lints.rs`), compiled as edition 2024 code.
#![deny(
    warnings,
    rust_2018_idioms,
    unused_qualifications,
    missing_docs,
    missing_debug_implementations,
    unreachable_pub,
    single_use_lifetimes
)]
#![deny(clippy::all, clippy::pedantic)]

include!("../../e2e/tests/common/strict_lints_items.rs");
