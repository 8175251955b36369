use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(C, packed)]
struct Wrapper<T: Copy> {
    value: T,
}

fn main() {}
