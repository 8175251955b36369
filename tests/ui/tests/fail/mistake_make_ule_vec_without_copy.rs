// A field without a byte form and a struct without `Copy`: one error at
// the field, one at the struct's name, nothing else.
use kestvec_derive::make_ule;

#[make_ule(SampleULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Sample {
    pub station: u16,
    pub raw: Vec<u8>,
}

fn main() {}
