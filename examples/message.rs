use kestvec::ule::{RawBytesULE, VarULE};

/// A message stored as unaligned bytes: a fixed-size header, then its text
/// in as many bytes as it needs. Validated once, read in place.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct MessageULE {
    pub id: RawBytesULE<4>,
    pub urgent: bool,
    pub text: str,
}
