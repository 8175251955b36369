// An attribute macro after #[make_ule] turns the enum into a two-byte one:
// the companion reads one byte, so the conversion must not compile.
use kestvec_derive::make_ule;
use strip_repr::strip_repr;

#[make_ule(KindULE)]
#[strip_repr(u16)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Kind {
    A = 1,
    B = 2,
}

fn main() {}
