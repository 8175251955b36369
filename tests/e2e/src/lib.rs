//! Plain-bytes types declared with `#[derive(ULE)]`, compiled by rustc through
//! the real proc-macro against the `kestvec` runtime. The tests beside this
//! crate check what the generated validators accept and reject.
//!
//! The types are in the library (not in the tests) so that the generated code
//! is also built as ordinary, non-test code under `-D warnings` and clippy.

use kestvec::ule::{AsULE, CharULE, RawBytesULE};
use kestvec_derive::ULE;

/// Every kind of field a plain-bytes struct holds, with the fields that can
/// be invalid (`bool`, `CharULE`, arrays of `bool`) first, in the middle and
/// last.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Record {
    pub flag: bool,
    pub id: RawBytesULE<4>,
    pub letter: CharULE,
    pub tag: [u8; 3],
    pub small: u8,
    pub votes: [bool; 2],
    pub pairs: [RawBytesULE<2>; 2],
    pub last: bool,
}

impl Record {
    /// A record whose fields all differ from one `seed` to the next.
    #[must_use]
    pub fn sample(seed: u8) -> Self {
        Record {
            flag: seed.is_multiple_of(2),
            id: (0x0102_0304_u32 * u32::from(seed)).to_unaligned(),
            letter: ['a', 'é', '€', '😀'][usize::from(seed % 4)].to_unaligned(),
            tag: [seed, seed.wrapping_add(1), seed.wrapping_add(2)],
            small: !seed,
            votes: [seed.is_multiple_of(3), !seed.is_multiple_of(5)],
            pairs: [u16::from(seed).to_unaligned(), 0xfffe_u16.to_unaligned()],
            last: !seed.is_multiple_of(2),
        }
    }
}

/// A tuple struct.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Pair(pub RawBytesULE<2>, pub bool);

/// Transparent over a single field: named, and tuple.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(transparent)]
pub struct Letter {
    pub value: CharULE,
}

#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(transparent)]
pub struct Flag(pub bool);

/// Derived plain-bytes structs nested in one another and in an array.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Nested {
    pub head: Pair,
    pub letters: [Letter; 2],
    pub flag: Flag,
}

/// The smallest case: one byte, where every value is valid.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Byte {
    pub value: u8,
}
