// The companion is named like the struct it stores: one error, at the
// attribute's argument.
use kestvec_derive::make_ule;

#[make_ule(Reading)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Reading {
    pub station: u16,
    pub value: i32,
}

fn main() {}
