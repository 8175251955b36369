use kestvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C)]
struct Message {
    id: u8,
    text: str,
}

fn main() {}
