// A float field has no `Ord`, which the companion's default ordering needs:
// the error names `#[kestvec::skip_derive(Ord)]`, under either macro.
use kestvec_derive::{make_ule, make_varule};
use std::borrow::Cow;

#[make_ule(ReadingULE)]
#[derive(Copy, Clone, PartialEq, PartialOrd)]
pub struct Reading {
    pub station: u16,
    pub value: f32,
}

#[make_varule(SampleULE)]
#[derive(Clone, PartialEq, PartialOrd)]
pub struct Sample<'a> {
    pub value: f64,
    pub label: Cow<'a, str>,
}

fn main() {}
