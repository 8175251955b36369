// A `#[cfg]` the generated code cannot follow is refused at the attribute:
// on a tuple-struct field (the positions after it would change), on a
// variable-length field of make_varule, and inside a `#[cfg_attr]`. The
// make_ule items skip their map glue, which would only repeat that their
// companion is missing.
use kestvec_derive::{make_ule, make_varule};

#[make_ule(PairULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair(#[cfg(unix)] pub u64, pub u8);

#[make_varule(NamedULE)]
pub struct Named<'a> {
    pub id: u8,
    #[cfg(unix)]
    pub name: &'a str,
    pub other: &'a str,
}

#[make_varule(TupleULE)]
pub struct Tuple<'a>(#[cfg(unix)] pub u64, pub &'a str);

#[make_ule(FlagsULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Flags {
    #[cfg_attr(unix, cfg(debug_assertions))]
    pub extra: u8,
    pub flags: u8,
}

#[make_ule(KindULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Kind {
    A = 0,
    #[cfg_attr(unix, cfg(debug_assertions))]
    B = 1,
}

fn main() {}
