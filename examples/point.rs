use kestvec::ule::{RawBytesULE, ULE};

/// A point stored as five unaligned bytes: validated once, read in place.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct PointULE {
    pub x: RawBytesULE<2>,
    pub y: RawBytesULE<2>,
    pub visible: bool,
}
