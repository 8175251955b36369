use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(C, packed)]
struct Borrowed<'a> {
    bytes: [u8; 2],
    marker: core::marker::PhantomData<&'a ()>,
}

fn main() {}
