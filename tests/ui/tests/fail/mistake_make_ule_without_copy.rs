// `AsULE` converts values by copy: a struct or enum without `Copy` is one
// error, at its name, saying what to derive.
use kestvec_derive::make_ule;

#[make_ule(SampleULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Sample {
    pub station: u16,
    pub value: i32,
}

#[make_ule(KindULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Kind {
    A = 1,
    B = 2,
}

fn main() {}
