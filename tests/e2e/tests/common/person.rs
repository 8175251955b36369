// One variable-length field (the companion's tail is the `str` itself) and
// every optional trait but serde. Shared by the make_varule tests and the
// hostile-scope items, so it names everything by path, relies on no prelude
// and spells primitive types out; the includer brings `make_varule` and
// `Cow` into scope.

#[make_varule(PersonULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Person<'a> {
    pub id: ::core::primitive::u32,
    pub name: Cow<'a, ::core::primitive::str>,
}
