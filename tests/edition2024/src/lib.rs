//! `#[derive(ULE)]` in an edition 2024 crate: the generated code must build
//! here without warnings, under rustc and clippy alike.

use kestvec::ule::{CharULE, RawBytesULE};
use kestvec_derive::ULE;

/// Named fields, with the checked kinds (`bool`, `CharULE`) at both ends.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Entry {
    pub enabled: bool,
    pub code: RawBytesULE<2>,
    pub bytes: [u8; 3],
    pub initial: CharULE,
}

/// A one-byte transparent tuple struct, nested in the next one.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(transparent)]
pub struct Toggle(pub bool);

#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Panel(pub [Toggle; 2], pub Entry);
