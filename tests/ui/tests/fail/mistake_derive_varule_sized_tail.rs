// A sized last field: the error at the field says what a tail can be.
use kestvec::ule::RawBytesULE;
use kestvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct MessageULE {
    pub id: RawBytesULE<4>,
    pub flag: u8,
}

fn main() {}
