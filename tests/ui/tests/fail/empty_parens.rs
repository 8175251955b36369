use kestvec_derive::ULE;

#[derive(ULE)]
#[repr(transparent)]
struct Nothing();

fn main() {}
