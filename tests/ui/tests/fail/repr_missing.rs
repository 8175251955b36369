use kestvec_derive::ULE;

#[derive(ULE)]
struct Point(u8, u8);

fn main() {}
