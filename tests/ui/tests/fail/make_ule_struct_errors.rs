// A struct without fields: the struct is emitted, its companion is not,
// and the map glue fails on the missing conversion.
use kestvec_derive::make_ule;

#[make_ule(BracesULE)]
#[derive(Copy, Clone)]
pub struct Braces {}

#[make_ule(UnitULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
pub struct Unit;

fn main() {}
