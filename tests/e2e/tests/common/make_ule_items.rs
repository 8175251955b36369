// make_ule items covering every template of the macro: a byte enum with
// every option, a named struct with hash, Debug and fields under `#[cfg]`, a
// transparent tuple struct without ordering or map glue, a struct holding
// make_ule fields, and deprecated ones. Included into modules with different
// scopes (see hostile_scope.rs), so it names everything by path, relies on
// no prelude and spells primitive types out, as a module that defines items
// named after them must.

use ::kestvec_derive::make_ule;

#[make_ule(KindULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[repr(u8)]
pub enum Kind {
    Low = 1,
    High = 0xfe,
    r#Type = 7,
}

#[make_ule(ReadingULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Reading {
    pub flag: ::core::primitive::bool,
    // Fields under `#[cfg]`, one present and one absent, for the sizes and
    // offsets written for each configuration.
    #[cfg(all())]
    pub level: ::core::primitive::u16,
    #[cfg(any())]
    pub absent: ::core::primitive::u64,
    pub letter: ::core::primitive::char,
    pub kind: Kind,
}

#[make_ule(CountULE)]
#[kestvec::skip_derive(Ord, KestMapKV)]
#[derive(::core::marker::Copy, ::core::clone::Clone, ::core::fmt::Debug, ::core::cmp::PartialEq)]
pub struct Count(pub ::core::primitive::u32);

#[make_ule(HolderULE)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Holder(pub Reading, pub ::core::primitive::bool);

#[deprecated = "kept for old data"]
#[make_ule(StaleULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Stale {
    pub a: ::core::primitive::u8,
    pub b: ::core::primitive::bool,
}

#[deprecated = "kept for old data"]
#[make_ule(StaleKindULE)]
#[kestvec::derive(Debug)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
)]
#[repr(u8)]
pub enum StaleKind {
    Only = 3,
    #[deprecated]
    Gone = 4,
}

// A companion named like the type parameter a hash implementation might
// declare for its hasher.
#[make_ule(H)]
#[kestvec::derive(Hash)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Hashed {
    pub a: ::core::primitive::u16,
}
