// An attribute macro after derive(VarULE) turns a sized `u8` field into a
// `bool`: the layout stays, but the derive would check the byte as a `u8`.
// Its proof that each sized field has the type it validates catches it.
use kestvec_derive::VarULE;
use strip_repr::u8_to_bool;

#[derive(VarULE)]
#[u8_to_bool]
#[repr(C, packed)]
pub struct Message {
    pub id: u8,
    pub text: str,
}

fn main() {}
