// A field of another make_varule struct, written without
// `#[kestvec::varule(InnerULE)]`, is taken for a fixed-size field: one
// error at the field, whose notes say to mark it.
use kestvec_derive::make_varule;
use std::borrow::Cow;

#[make_varule(InnerULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Inner<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
}

#[make_varule(OuterULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Outer<'a> {
    pub n: u8,
    pub inner: Inner<'a>,
    pub label: Cow<'a, str>,
}

fn main() {}
