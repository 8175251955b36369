// The tail must itself be a VarULE type: a slice of a type that is not ULE
// is reported by the compiler at the field's type.
use kestvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
struct Numbers {
    count: u8,
    values: [u32],
}

fn main() {}
