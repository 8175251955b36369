// The enum generator's errors: the enum itself is still emitted, and so is
// the map glue, which then fails on the missing conversion (shown once;
// the other items skip the glue).
use kestvec_derive::make_ule;

#[make_ule(NoReprULE)]
#[derive(Copy, Clone)]
pub enum NoRepr {
    A = 0,
}

#[make_ule(WideULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
#[repr(u16)]
pub enum Wide {
    A = 0,
}

#[make_ule(EmptyULE)]
#[kestvec::skip_derive(KestMapKV)]
#[repr(u8)]
pub enum Empty {}

#[make_ule(DataULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Data {
    A = 0,
    B(u8) = 1,
}

#[make_ule(ImplicitULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Implicit {
    A = 0,
    B,
}

const THREE: u8 = 3;

#[make_ule(NamedULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Named {
    A = THREE,
}

#[make_ule(ComputedULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Computed {
    A = 1 + 1,
}

#[make_ule(LargeULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone)]
#[repr(u8)]
pub enum Large {
    A = 0x10,
    B = 1_000,
}

fn main() {}
