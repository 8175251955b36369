// An attribute macro after the derive changes the type of the unsized last
// field: text the derive validates as any bytes would be read as `str`, a
// slice of bools as a slice of 8-byte values, far past the bytes
// validated, and a byte slice as a sized array, which passes every offset
// and alignment check and would coerce to the slice it replaced. The proof
// that the tail has exactly the type it is validated as catches all three.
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
#[retype_tail([u64])]
#[repr(C, packed)]
pub struct Words {
    pub words: [bool],
}

#[derive(VarULE)]
#[retype_tail([u8; 3])]
#[repr(C, packed)]
pub struct Fixed {
    pub tag: u8,
    pub rest: [u8],
}

fn main() {}
