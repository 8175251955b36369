// `AsULE` converts values by copy: a struct without `Copy` is one error, at
// its name, with the compiler's advice to derive it.
use kestvec_derive::make_ule;

#[make_ule(SampleULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Sample {
    pub station: u16,
    pub value: i32,
}

fn main() {}
