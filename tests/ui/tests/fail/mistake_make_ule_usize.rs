// `usize` has no fixed width: one error, at the field, naming `u32` and
// `u64`.
use kestvec_derive::make_ule;

#[make_ule(SpanULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Span {
    pub start: u32,
    pub len: usize,
}

fn main() {}
