// A reference field without a lifetime: one error at the field, saying to
// write `&'a str` and declare `'a`.
use kestvec_derive::make_varule;

#[make_varule(StationULE)]
#[kestvec::skip_derive(Ord)]
pub struct Station {
    pub id: u32,
    pub name: &str,
}

fn main() {}
