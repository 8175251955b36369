// An attribute macro after the derive turns a `u8` field into a `bool`: the
// layout stays, but the derive would check the byte as a `u8`. Its proof
// that each field has the type it validates catches it.
use kestvec_derive::ULE;
use strip_repr::u8_to_bool;

#[derive(Clone, Copy, ULE)]
#[u8_to_bool]
#[repr(C, packed)]
pub struct F {
    pub a: u8,
}

fn main() {}
