// An attribute macro after the derive drops `#[repr(C, packed)]`: the
// compiler may then reorder the sized fields, which the derive would check
// at the wrong offsets.
use kestvec::ule::RawBytesULE;
use kestvec_derive::VarULE;
use strip_repr::strip_repr;

#[derive(VarULE)]
#[strip_repr]
#[repr(C, packed)]
pub struct Record {
    pub a: u8,
    pub b: bool,
    pub c: RawBytesULE<2>,
    pub rest: [u8],
}

fn main() {}
