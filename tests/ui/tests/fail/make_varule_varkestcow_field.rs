// A `VarKestCow` of a companion beside another variable-length field is
// rejected at that field, with what to write instead.
use kestvec_derive::make_varule;

#[make_varule(TagULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Tag<'a> {
    pub name: &'a str,
}

#[make_varule(EntryULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub title: &'a str,
    pub tag: VarKestCow<'a, TagULE>,
}

fn main() {}
