// An owned field cannot borrow from the byte form, which the byte form's
// `Ord` needs: one error at the field, naming #[kestvec::skip_derive(Ord)].
use kestvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place {
    pub id: u32,
    pub name: String,
}

fn main() {}
