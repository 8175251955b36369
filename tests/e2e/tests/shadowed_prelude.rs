//! The generated code means the same whatever the user's module calls
//! `Result`, `Ok`, `Err` or `Some`: a one-parameter `Result` alias (as with
//! `use std::io::Result;`) and glob-imported variants with those names are
//! common, and must not break the derive.

mod shadowing {
    #![allow(dead_code, unused_imports)]

    use kestvec::ule::RawBytesULE;
    use kestvec_derive::ULE;

    pub type Result<T> = core::result::Result<T, String>;

    pub enum Shadow {
        Ok,
        Err,
        Some,
    }
    pub use Shadow::*;

    #[derive(Copy, Clone, ULE)]
    #[repr(C, packed)]
    pub struct Reading {
        pub level: RawBytesULE<2>,
        pub valid: bool,
    }
}

use kestvec::ule::ULE;
use shadowing::Reading;

#[test]
fn derive_works_with_prelude_names_shadowed() {
    assert_eq!(Reading::parse_bytes(&[1, 0, 1, 2, 0, 0]).map(<[_]>::len), Ok(2));
    assert!(Reading::parse_bytes(&[1, 0, 2]).is_err());
    assert!(Reading::parse_bytes(&[1, 0]).is_err());
}
