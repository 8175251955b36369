// A vector of strings beside another variable-length field: one error at
// the element type, pointing to `VarKestVec<'a, str>`, and one for the
// byte form's `Ord`, which cannot borrow an owned vector back.
use kestvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place<'a> {
    pub id: u32,
    pub name: &'a str,
    pub aliases: Vec<String>,
}

fn main() {}
