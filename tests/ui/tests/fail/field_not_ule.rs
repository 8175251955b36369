use kestvec_derive::ULE;

#[derive(Clone, Copy, ULE)]
#[repr(C, packed)]
struct Mixed {
    ok: u8,
    wide: u32,
}

fn main() {}
