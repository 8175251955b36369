// A vector of strings: the errors are at the element type and point to
// `VarKestVec<'a, str>`.
use kestvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place {
    pub id: u32,
    pub aliases: Vec<String>,
}

fn main() {}
