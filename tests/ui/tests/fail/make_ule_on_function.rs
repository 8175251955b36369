// An item that is not a struct, enum or union is reported before the
// argument is looked at, even a malformed one.
use kestvec_derive::make_ule;

#[make_ule(FooULE)]
pub fn foo() {}

#[make_ule(Foo, Bar)]
pub fn bar() {}

fn main() {}
