// An attribute macro after the derive drops `packed` from a struct whose
// tail has an alignment above 1 (a hand-written VarULE type breaking its
// contract): the compiler pads before the tail and aligns the struct, and
// both proofs catch it.
use kestvec::ule::{UleError, VarULE};
use kestvec_derive::VarULE;
use strip_repr::strip_repr;

#[repr(transparent)]
pub struct Wide([u16]);

unsafe impl VarULE for Wide {
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
    unsafe fn from_bytes_unchecked(_bytes: &[u8]) -> &Self {
        unimplemented!()
    }
}

#[derive(VarULE)]
#[strip_repr(C)]
#[repr(C, packed)]
pub struct Padded {
    pub tag: u8,
    pub wide: Wide,
}

fn main() {}
