use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(C, packed(2))]
struct Point {
    x: u8,
    y: u8,
}

fn main() {}
