// Derived plain-bytes structs covering every path of the generated
// validator: named, tuple and transparent structs, a nested derived struct, a
// zero-sized struct and a deprecated one. Included into modules with
// different scopes (see hostile_scope.rs), so it names everything by path,
// relies on no prelude and spells primitive types out, as a module that
// defines items named after them must.

use ::kestvec;
use ::kestvec_derive::ULE;

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Named {
    pub flag: ::core::primitive::bool,
    pub level: kestvec::ule::RawBytesULE<2>,
    pub letter: kestvec::ule::CharULE,
    pub votes: [::core::primitive::bool; 2],
}

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Tuple(pub kestvec::ule::RawBytesULE<2>, pub ::core::primitive::bool);

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(transparent)]
pub struct Wrapper(pub ::core::primitive::bool);

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Outer {
    pub inner: Tuple,
    pub wrapped: [Wrapper; 2],
}

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Empty {
    pub nothing: [::core::primitive::u8; 0],
    pub flags: [::core::primitive::bool; 0],
}

#[deprecated = "kept for old data"]
#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct Old {
    pub a: ::core::primitive::u8,
    pub b: ::core::primitive::bool,
}

#[derive(::core::marker::Copy, ::core::clone::Clone, ULE)]
#[repr(C, packed)]
pub struct r#Type {
    pub r#type: ::core::primitive::u8,
    pub r#match: kestvec::ule::CharULE,
}
