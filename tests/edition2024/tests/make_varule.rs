//! `#[make_varule]` in an edition 2024 crate: a companion with one
//! variable-length field and one with several, nested, build warning-free
//! and round trip through their bytes and a `VarKestVec`.

use std::borrow::Cow;

use kestvec::VarKestVec;
use kestvec::ule::{VarULE, encode_varule_to_box};
use kestvec_derive::make_varule;

#[make_varule(NameULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Name<'a> {
    pub lang: u16,
    pub text: Cow<'a, str>,
}

#[make_varule(PlaceULE)]
#[kestvec::format(kestvec::vecs::Index32)]
#[kestvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place<'a>(
    pub i32,
    pub &'a str,
    #[kestvec::varule(NameULE)] pub Name<'a>,
    pub VarKestVec<'a, str>,
);

#[test]
fn companions_round_trip() {
    let place = Place(
        -7,
        "Oslo",
        Name {
            lang: 2,
            text: Cow::Borrowed("Christiania"),
        },
        VarKestVec::from_elements(&["Kristiania"]),
    );
    let boxed: Box<PlaceULE> = encode_varule_to_box(&place);
    let view = PlaceULE::parse_bytes(boxed.as_bytes()).unwrap();
    assert_eq!(Place::from(view), place);
    assert_eq!(view.field_1(), "Oslo");
    assert_eq!(Name::from(view.field_2()), place.2);
    assert_eq!(format!("{view:?}"), format!("{place:?}"));
    assert!(PlaceULE::parse_bytes(&boxed.as_bytes()[..8]).is_err());

    let names: VarKestVec<NameULE> = VarKestVec::from_elements(std::slice::from_ref(&place.2));
    assert_eq!(names.get(0).map(Name::from), Some(place.2));
}
