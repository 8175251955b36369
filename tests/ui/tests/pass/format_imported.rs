// A runtime format named without its path builds where it is imported,
// and the import counts as used.
#![deny(warnings)]

use kestvec::ule::VarULE;
use kestvec::vecs::Index8;
use std::borrow::Cow;

#[kestvec_derive::make_varule(StationULE)]
#[kestvec::format(Index8)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Station<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub place: Cow<'a, str>,
}

fn main() {
    let station = Station { id: 1, name: "a".into(), place: "b".into() };
    let encoded: Box<StationULE> = kestvec::ule::encode_varule_to_box(&station);
    // Index8: one byte per offset.
    let long = Station { id: 1, name: "x".repeat(300).into(), place: "b".into() };
    assert!(kestvec::ule::try_encode_varule_to_box::<_, StationULE>(&long).is_err());
    assert!(StationULE::parse_bytes(encoded.as_bytes()).is_ok());
}
