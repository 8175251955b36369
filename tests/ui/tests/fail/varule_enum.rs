use kestvec_derive::VarULE;

#[derive(VarULE)]
#[repr(transparent)]
enum Text {
    Bytes([u8; 4]),
}

fn main() {}
