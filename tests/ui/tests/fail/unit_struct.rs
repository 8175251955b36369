use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(C, packed)]
struct Nothing;

fn main() {}
