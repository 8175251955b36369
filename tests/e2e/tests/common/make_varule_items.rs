// make_varule items covering every template of the macro: one
// variable-length field with every optional trait but serde, several behind
// an `Index8` tail with a nested companion and sized fields under `#[cfg]`
// (one present, one absent), a tuple struct, owned fields without a
// lifetime, and a deprecated struct. Included into modules with different
// scopes (see hostile_scope.rs), so it names everything by path, relies on
// no prelude and spells primitive types out, as a module that defines items
// named after them must.

use ::kestvec_derive::make_varule;
use ::std::borrow::Cow;
use ::std::boxed::Box;
use ::std::string::String;
use ::std::vec::Vec;
use ::kestvec::VarKestVec;

include!("person.rs");

#[make_varule(RecordULE)]
#[kestvec::format(kestvec::vecs::Index8)]
#[kestvec::derive(Debug)]
#[derive(
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Record<'a> {
    pub title: &'a ::core::primitive::str,
    #[cfg(all())]
    pub flag: ::core::primitive::bool,
    #[cfg(any())]
    pub absent: ::core::primitive::u64,
    pub data: &'a [::core::primitive::u8],
    #[kestvec::varule(PersonULE)]
    pub who: Person<'a>,
}

#[make_varule(PairULE)]
#[kestvec::skip_derive(Ord)]
#[kestvec::derive(Hash)]
pub struct Pair<'a>(
    pub ::core::primitive::char,
    pub &'a ::core::primitive::str,
    pub VarKestVec<'a, ::core::primitive::str>,
);

#[make_varule(LabelULE)]
#[kestvec::skip_derive(Ord)]
pub struct Label {
    pub text: String,
    pub parts: Box<[::core::primitive::u8]>,
    pub flags: Vec<::core::primitive::bool>,
}

#[deprecated = "kept for old data"]
#[make_varule(ArchivedULE)]
#[kestvec::derive(Debug)]
#[derive(
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Archived<'a> {
    pub old: &'a ::core::primitive::str,
}
