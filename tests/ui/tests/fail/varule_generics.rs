use kestvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
struct Tagged<T: Copy> {
    tag: T,
    rest: [u8],
}

fn main() {}
