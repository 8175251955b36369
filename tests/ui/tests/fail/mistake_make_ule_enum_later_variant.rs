// An attribute macro after #[make_ule] adds a variant that the companion's
// validator does not know: the companion would refuse the byte its own
// conversion stores for it, so the conversion must not compile.
use kestvec_derive::make_ule;
use strip_repr::add_field;

#[make_ule(KindULE)]
#[add_field(C = 3)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Kind {
    A = 1,
    B = 2,
}

fn main() {}
