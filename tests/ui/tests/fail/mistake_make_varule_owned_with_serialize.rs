// The same with #[kestvec::derive(Serialize)].
use kestvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(Clone, PartialEq, Eq, serde::Serialize, serde::Deserialize)]
#[kestvec::skip_derive(Ord)]
#[kestvec::derive(Serialize)]
pub struct Place {
    pub id: u32,
    pub name: String,
}

fn main() {}
