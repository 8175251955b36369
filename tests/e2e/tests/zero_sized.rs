//! A struct whose fields are all zero-sized holds no bytes: its validator
//! accepts exactly the empty slice instead of dividing by its size.

use kestvec::ule::{UleError, ULE};
use kestvec_derive::ULE;

#[derive(Copy, Clone, ULE)]
#[repr(transparent)]
struct Nothing([u8; 0]);

#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
struct Empties {
    a: [bool; 0],
    b: [u8; 0],
}

#[test]
fn zero_sized_structs_accept_only_the_empty_slice() {
    assert_eq!(Nothing::parse_bytes(&[]).map(<[_]>::len), Ok(0));
    assert_eq!(Empties::parse_bytes(&[]).map(<[_]>::len), Ok(0));
    assert_eq!(
        Nothing::validate_bytes(&[0]),
        Err(UleError::length::<Nothing>(1))
    );
    assert_eq!(
        Empties::validate_bytes(&[1, 2]),
        Err(UleError::length::<Empties>(2))
    );
}
