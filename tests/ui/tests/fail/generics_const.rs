use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(transparent)]
struct Block<const N: usize>([u8; N]);

fn main() {}
