//! The generated code means the same whatever names the user's module
//! defines: a one-parameter `Result` alias (as with `use std::io::Result;`),
//! glob-imported variants called `Ok`, `Err` or `Some`, or a constant `SIZE`
//! used in a field's array length must not break the derive or change what
//! it accepts.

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

    pub const SIZE: usize = 4;

    #[derive(Copy, Clone, ULE)]
    #[repr(C, packed)]
    pub struct Reading {
        pub level: RawBytesULE<2>,
        pub valid: bool,
    }

    #[derive(Copy, Clone, ULE)]
    #[repr(C, packed)]
    pub struct Key {
        pub bytes: [u8; SIZE],
        pub valid: bool,
    }
}

use kestvec::ule::ULE;
use shadowing::{Key, Reading};

#[test]
fn prelude_names_shadowed() {
    assert_eq!(
        Reading::parse_bytes(&[1, 0, 1, 2, 0, 0]).map(<[_]>::len),
        Ok(2)
    );
    assert!(Reading::parse_bytes(&[1, 0, 2]).is_err());
    assert!(Reading::parse_bytes(&[1, 0]).is_err());
}

#[test]
fn user_constant_in_an_array_length() {
    assert_eq!(
        Key::parse_bytes(&[1, 2, 3, 4, 1, 5, 6, 7, 8, 0]).map(<[_]>::len),
        Ok(2)
    );
    assert!(Key::parse_bytes(&[1, 2, 3, 4, 2]).is_err());
}
