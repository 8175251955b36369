// An `Option` field has no fixed-size byte form: one error, at the field.
use kestvec_derive::make_ule;

#[make_ule(ReadingULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Reading {
    pub id: u16,
    pub level: Option<u8>,
}

fn main() {}
