use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(C)]
struct Point {
    x: u8,
    y: u8,
}

fn main() {}
