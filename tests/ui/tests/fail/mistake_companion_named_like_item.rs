// A companion named like the item it is made for: one error, at the
// attribute's argument, for each macro.
use kestvec_derive::{make_ule, make_varule};

#[make_ule(Reading)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Reading {
    pub station: u16,
    pub value: i32,
}

#[make_ule(Kind)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Kind {
    A = 1,
}

#[make_varule(Station)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Station<'a> {
    pub id: u32,
    pub name: std::borrow::Cow<'a, str>,
}

fn main() {}
