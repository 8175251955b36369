// The driver's own errors replace the whole output: the item is not
// emitted, so nothing else is reported about it.
use kestvec_derive::make_ule;

#[make_ule(WrapperULE)]
#[derive(Copy, Clone)]
pub struct Wrapper<T: Copy>(T);

#[make_ule(KindULE)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Kind<'a> {
    A = 0,
    B(&'a u8) = 1,
}

#[make_ule(BitsULE)]
pub struct Bits<const N: usize>([u8; N]);

#[make_ule(EitherULE)]
#[derive(Copy, Clone)]
pub union Either {
    a: u8,
    b: bool,
}

fn main() {}
