// An attribute macro after the derive replaces the packed representation by
// an aligned one: the fields stay where the derive expects them, but the
// struct's alignment is no longer 1.
use kestvec_derive::ULE;
use strip_repr::strip_repr;

#[derive(Clone, Copy, ULE)]
#[strip_repr(C, align(2))]
#[repr(C, packed)]
pub struct T(pub u8, pub bool);

fn main() {}
