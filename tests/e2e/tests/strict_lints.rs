//! The generated code under the strictest lints a user may turn on: every
//! macro, option and field kind (`common/strict_lints_items.rs`) builds
//! without a warning under these lints and under clippy's pedantic set.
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

include!("common/strict_lints_items.rs");
