// An attribute macro after the derive adds a zero-sized field of an
// uninhabited type: no offset, size or alignment changes, but a validated
// value would hold a value of a type that has none. The proof that the
// struct has exactly the fields the derive read catches it.
use kestvec_derive::ULE;
use strip_repr::add_field;

#[derive(Copy, Clone)]
pub enum Never {}

#[derive(Clone, Copy, ULE)]
#[add_field(pub never: Never)]
#[repr(C, packed)]
pub struct S {
    pub a: u8,
}

fn main() {}
