// Companions order as the values they convert back to, so a struct without
// `Ord` needs `#[kestvec::skip_derive(Ord)]`; the compiler says so at the
// struct.
use kestvec_derive::make_ule;

#[make_ule(UnorderedULE)]
#[derive(Copy, Clone, PartialEq, Eq)]
pub struct Unordered(pub u8);

#[make_ule(SkippedULE)]
#[kestvec::skip_derive(Ord)]
#[derive(Copy, Clone, PartialEq, Eq)]
pub struct Skipped(pub u8);

fn main() {}
