// A `String` field has no fixed-size byte form. The compiler's own error for
// the struct's `#[derive(Copy)]` comes first; ours is the only other one, at
// the field, and points to #[make_varule].
use kestvec_derive::make_ule;

#[make_ule(PersonULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person {
    pub age: u8,
    pub name: String,
}

fn main() {}
