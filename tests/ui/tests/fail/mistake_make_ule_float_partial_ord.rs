// A float field has no `Ord`, which the companion's default ordering needs:
// the error names `#[kestvec::skip_derive(Ord)]`.
use kestvec_derive::make_ule;

#[make_ule(ReadingULE)]
#[derive(Copy, Clone, PartialEq, PartialOrd)]
pub struct Reading {
    pub station: u16,
    pub value: f32,
}

fn main() {}
