// Derived plain-bytes structs covering every path of the generated
// validator: named, tuple and transparent structs, a nested derived struct, a
// zero-sized struct and a deprecated one. Included into modules with
// different scopes (see hostile_scope.rs), so it names everything by path
// and relies on no prelude.

use ::kestvec;
use ::kestvec_derive::ULE;

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Named {
    pub flag: bool,
    pub level: kestvec::ule::RawBytesULE<2>,
    pub letter: kestvec::ule::CharULE,
    pub votes: [bool; 2],
}

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Tuple(pub kestvec::ule::RawBytesULE<2>, pub bool);

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(transparent)]
pub struct Wrapper(pub bool);

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Outer {
    pub inner: Tuple,
    pub wrapped: [Wrapper; 2],
}

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Empty {
    pub nothing: [u8; 0],
    pub flags: [bool; 0],
}

#[deprecated = "kept for old data"]
#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Old {
    pub a: u8,
    pub b: bool,
}

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct r#Type {
    pub r#type: u8,
    pub r#match: kestvec::ule::CharULE,
}
