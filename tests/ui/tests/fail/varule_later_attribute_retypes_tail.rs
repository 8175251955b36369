// An attribute macro after the derive changes the type of the unsized last
// field: text the derive validates as any bytes would be read as `str`, and
// a slice of bools as a slice of 64-byte values, far past the bytes
// validated. The proof that the tail has the type it is validated as
// catches both.
use kestvec::ule::RawBytesULE;
use kestvec_derive::VarULE;
use strip_repr::retype_tail;

#[derive(VarULE)]
#[retype_tail(str)]
#[repr(C, packed)]
pub struct Text {
    pub id: u8,
    pub text: [u8],
}

#[derive(VarULE)]
#[retype_tail([RawBytesULE<64>])]
#[repr(C, packed)]
pub struct Words {
    pub words: [bool],
}

fn main() {}
