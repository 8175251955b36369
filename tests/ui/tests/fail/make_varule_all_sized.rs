// A struct without a variable-length field fails with the reason its last
// field is not one, at that field: one struct per reason.
use kestvec_derive::make_varule;

#[make_varule(M1ULE)]
pub struct M1 {
    a: u8,
    b: [u8; 4],
}

#[make_varule(M2ULE)]
pub struct M2(text::String);

#[make_varule(M3ULE)]
pub struct M3(Fn(u8) -> u8);

#[make_varule(M4ULE)]
pub struct M4<'a>(Cow<'a, str, u8>);

#[make_varule(M5ULE)]
pub struct M5(u32);

#[make_varule(M6ULE)]
pub struct M6<'a>(Cow<'a, Name>);

#[make_varule(M7ULE)]
pub struct M7(Box<[u8; 2]>);

fn main() {}
