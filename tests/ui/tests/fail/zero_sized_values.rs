// Values of no bytes cannot be stored in a sequence: the bytes would not
// record how many there are. A make_ule companion of zero-sized fields, and
// a make_varule field holding a sequence of zero-sized elements, are compile
// errors that say so.
use kestvec::KestVec;
use kestvec_derive::{make_ule, make_varule};

#[make_ule(PadULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pad {
    pub pad: [u32; 0],
}

#[make_varule(UnitsULE)]
#[kestvec::skip_derive(Ord)]
pub struct Units<'a> {
    pub tag: u8,
    pub units: KestVec<'a, [u8; 0]>,
}

#[make_varule(EmptiesULE)]
#[kestvec::skip_derive(Ord)]
pub struct Empties {
    pub name: String,
    pub empties: Vec<[bool; 0]>,
}

fn main() {}
