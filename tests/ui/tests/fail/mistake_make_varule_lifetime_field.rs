// Fixed-size fields whose types name the struct's lifetime: one with a byte
// form builds, one without is one error, at the field, and the optional
// string (a sized field, since no variable-length kind is optional) is one
// error at its field too.
use kestvec::ule::{AsULE, RawBytesULE};
use kestvec_derive::make_varule;
use std::borrow::Cow;
use std::marker::PhantomData;

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Id<'a>(u32, PhantomData<&'a str>);

impl AsULE for Id<'_> {
    type ULE = RawBytesULE<4>;
    fn to_unaligned(self) -> RawBytesULE<4> {
        self.0.to_unaligned()
    }
    fn from_unaligned(unaligned: RawBytesULE<4>) -> Self {
        Id(u32::from_unaligned(unaligned), PhantomData)
    }
}

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Handle<'a>(&'a u32);

#[make_varule(EntryULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub id: Id<'a>,
    pub handle: Handle<'a>,
    pub name: &'a str,
}

#[make_varule(PersonULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person<'a> {
    pub id: u32,
    pub nickname: Option<Cow<'a, str>>,
    pub name: Cow<'a, str>,
}

fn main() {}
