// The argument must be exactly one identifier; otherwise the error is the
// whole output and the item disappears.
use kestvec_derive::make_ule;

#[make_ule]
pub struct None(u8);

#[make_ule(AULE, BULE)]
pub struct Two(u8);

#[make_ule(ule::PathULE)]
pub struct Path(u8);

#[make_ule(struct)]
pub struct Keyword(u8);

fn main() {}
