// An enum without #[repr(u8)]: the message alone, without the missing
// conversion repeated by the map glue.
use kestvec_derive::make_ule;

#[make_ule(ColorULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub enum Color {
    Red = 0,
    Green = 1,
}

fn main() {}
