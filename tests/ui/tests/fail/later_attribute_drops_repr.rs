// An attribute macro after the derive removes `#[repr(C, packed)]` before
// the struct is compiled, so rustc may reorder its fields. The derive read
// the repr, but its layout proof sees the layout rustc chose.
use kestvec_derive::ULE;
use strip_repr::strip_repr;

#[derive(Clone, Copy, ULE)]
#[strip_repr]
#[repr(C, packed)]
pub struct S {
    pub a: u8,
    pub b: bool,
    pub c: u8,
}

fn main() {}
