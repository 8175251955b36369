// make_ule items covering every template of the macro: a byte enum with
// every option, a named struct with hash and Debug, a transparent tuple
// struct without ordering or map glue, a struct holding make_ule fields,
// and deprecated ones. Included into modules with different scopes (see
// hostile_scope.rs), so it names everything by path and relies on no
// prelude.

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
    pub flag: bool,
    pub level: u16,
    pub letter: char,
    pub kind: Kind,
}

#[make_ule(CountULE)]
#[kestvec::skip_derive(Ord, KestMapKV)]
#[derive(::core::marker::Copy, ::core::clone::Clone, ::core::fmt::Debug, ::core::cmp::PartialEq)]
pub struct Count(pub u32);

#[make_ule(HolderULE)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Holder(pub Reading, pub bool);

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
    pub a: u8,
    pub b: bool,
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
    pub a: u16,
}
