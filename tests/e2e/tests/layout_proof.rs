//! The validator reads each field where the compiler placed it, whatever
//! the user's module defines: constants named like the offset chain's
//! constants, or like the validator's parameters and bindings, change
//! neither the field types nor what is accepted.

#![allow(non_upper_case_globals, non_camel_case_types, dead_code)]

use kestvec::ule::ULE;
use kestvec_derive::ULE;

pub const ZERO: usize = 1;
pub const SIZE_0: usize = 2;
pub const OFFSET_0: usize = 3;
pub const SIZE: usize = 4;
pub const bytes: u8 = 0;
pub const bytes_one: u8 = 0;
pub const bytes_all: u8 = 0;
pub struct last_field_bytes;

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct A {
    pub pad: [u8; ZERO],
    pub flag: bool,
}

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct B {
    pub head: [u8; OFFSET_0],
    pub flags: [bool; SIZE_0],
    pub tail: [u8; SIZE],
}

#[test]
fn user_constants_keep_their_meaning_in_field_types() {
    assert_eq!(core::mem::size_of::<A>(), 2);
    assert!(A::parse_bytes(&[0, 1]).is_ok());
    assert!(A::parse_bytes(&[7, 0]).is_ok());
    assert!(A::parse_bytes(&[0, 2]).is_err());
    assert!(A::parse_bytes(&[0]).is_err());

    assert_eq!(core::mem::size_of::<B>(), 9);
    let mut value = [9, 9, 9, 1, 0, 9, 9, 9, 9];
    assert!(B::parse_bytes(&value).is_ok());
    for flag in 3..5 {
        value[flag] = 2;
        assert!(B::parse_bytes(&value).is_err(), "byte {flag} is a bool");
        value[flag] = 1;
    }
}
