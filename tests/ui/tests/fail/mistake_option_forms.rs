// Options written as `name = "value"`: one error at each, saying what to
// write.
use kestvec_derive::{make_ule, make_varule};


#[make_varule(StationULE)]
#[kestvec::format = "Index8"]
pub struct Station<'a> {
    pub name: std::borrow::Cow<'a, str>,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[kestvec::derive = "Debug"]
pub struct Point {
    pub x: u16,
}

fn main() {}
