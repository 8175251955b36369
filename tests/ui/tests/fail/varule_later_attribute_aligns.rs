// An attribute macro after the derive replaces the packed representation by
// an aligned one: the fields stay where the derive expects them, but a view
// of the struct at an odd address would be misaligned.
use kestvec_derive::VarULE;
use strip_repr::strip_repr;

#[derive(VarULE)]
#[strip_repr(C, align(2))]
#[repr(C, packed)]
pub struct Message {
    pub id: u8,
    pub text: str,
}

fn main() {}
