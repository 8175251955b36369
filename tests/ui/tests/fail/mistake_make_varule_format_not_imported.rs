// A runtime format named without its path and not imported: one error, at
// the format.
use kestvec_derive::make_varule;
use std::borrow::Cow;

#[make_varule(StationULE)]
#[kestvec::skip_derive(Ord)]
#[kestvec::format(Index32)]
pub struct Station<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub place: Cow<'a, str>,
}

fn main() {}
