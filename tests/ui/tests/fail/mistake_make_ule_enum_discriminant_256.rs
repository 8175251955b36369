// A discriminant above 255: the compiler's own error and ours, nothing
// more.
use kestvec_derive::make_ule;

#[make_ule(ColorULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Color {
    Red = 0,
    Green = 256,
}

fn main() {}
