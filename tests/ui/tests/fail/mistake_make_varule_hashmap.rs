// A sized field without a byte form in a #[make_varule] struct: one error,
// at the field.
use kestvec_derive::make_varule;
use std::collections::HashMap;

#[make_varule(IndexULE)]
#[derive(Clone, PartialEq, Eq)]
#[kestvec::skip_derive(Ord)]
pub struct Index<'a> {
    pub name: &'a str,
    pub counts: HashMap<String, u32>,
}

fn main() {}
