// An attribute macro after the derive removes a field the derive read: the
// derive would check bytes of a field the struct no longer has. The proofs
// that the struct has exactly the fields the derive read name the field.
use kestvec_derive::{VarULE, ULE};
use strip_repr::remove_field;

#[derive(Clone, Copy, ULE)]
#[remove_field]
#[repr(C, packed)]
pub struct S {
    pub gone: u8,
    pub kept: u8,
}

#[derive(VarULE)]
#[remove_field]
#[repr(C, packed)]
pub struct Message {
    pub gone: u8,
    pub text: str,
}

fn main() {}
