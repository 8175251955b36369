// A `String` field has no fixed-size byte form: one error at the field, which
// points to #[make_varule].
use kestvec_derive::make_ule;

#[make_ule(PersonULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person {
    pub age: u8,
    pub name: String,
}

fn main() {}
