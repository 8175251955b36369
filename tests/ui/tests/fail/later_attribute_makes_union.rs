// An attribute macro after the derive turns the struct into a union with
// one more field: one field initialiser is a valid union expression, so
// only the proof that the item is a struct catches it. The union of two
// fields is caught as well.
use kestvec_derive::ULE;
use strip_repr::to_union;

#[derive(Clone, Copy, ULE)]
#[to_union(pub wide: [u8; 2])]
#[repr(C, packed)]
pub struct One {
    pub a: u8,
}

#[derive(Clone, Copy, ULE)]
#[to_union(pub wide: [u8; 4])]
#[repr(C, packed)]
pub struct Two {
    pub a: u8,
    pub b: u8,
}

fn main() {}
