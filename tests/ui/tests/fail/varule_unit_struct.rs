use kestvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
struct Nothing;

fn main() {}
