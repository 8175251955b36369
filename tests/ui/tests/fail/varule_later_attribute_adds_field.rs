// An attribute macro after the derive adds a zero-sized field of an
// uninhabited type before the others: no offset or alignment changes, but
// a validated view would hold a value of a type that has none. The proof
// that the struct has exactly the fields the derive read catches it.
use kestvec_derive::VarULE;
use strip_repr::add_field;

pub enum Never {}

#[derive(VarULE)]
#[add_field(pub never: Never)]
#[repr(C, packed)]
pub struct Message {
    pub id: u8,
    pub text: str,
}

fn main() {}
