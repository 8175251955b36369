// The same with #[kestvec::derive(Debug)].
use kestvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(Clone, PartialEq, Eq, Debug)]
#[kestvec::skip_derive(Ord)]
#[kestvec::derive(Debug)]
pub struct Place {
    pub id: u32,
    pub name: String,
}

fn main() {}
