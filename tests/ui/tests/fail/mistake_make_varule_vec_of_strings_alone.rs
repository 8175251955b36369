// A vector of strings as the one variable-length field: the first error is
// at the field and points to `VarKestVec<'a, str>`.
use kestvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place {
    pub id: u32,
    pub aliases: Vec<String>,
}

fn main() {}
