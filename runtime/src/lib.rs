//! `kestvec`: byte forms of plain values that can be read in place.
//!
//! With the `derive` feature, the crate also gives you the macros that make
//! byte forms of your own types:
//!
//! ```toml
//! [dependencies]
//! kestvec = { version = "0.1", features = ["derive"] }
//! ```
//!
//! ```
//! # #[cfg(feature = "derive")]
//! # fn main() {
//! use kestvec::ule::ULE;
//! use kestvec::{make_ule, KestVec};
//!
//! #[make_ule(ReadingULE)]
//! #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
//! pub struct Reading {
//!     pub sensor: u16,
//!     pub celsius: i8,
//! }
//!
//! let readings: KestVec<Reading> =
//!     [Reading { sensor: 7, celsius: -3 }].into_iter().collect();
//! let bytes = readings.as_bytes().to_vec();
//! assert_eq!(bytes, [7, 0, 0xfd]);
//! let stored = KestVec::<Reading>::parse_bytes(&bytes).unwrap();
//! assert_eq!(stored.get(0), Some(Reading { sensor: 7, celsius: -3 }));
//! assert!(ReadingULE::parse_bytes(&bytes[..2]).is_err());
//! # }
//! # #[cfg(not(feature = "derive"))]
//! # fn main() {}
//! ```
//!
//! `#[derive(ULE)]` and `#[derive(VarULE)]` are in [`ule`], beside the
//! traits they implement (`use kestvec::ule::ULE` brings both);
//! `#[make_ule]` and `#[make_varule]` are at the root. The generated code
//! names this crate as `kestvec`: a crate that renames the dependency
//! writes `extern crate my_name as kestvec;` at its root.
//!
//! This crate is the runtime layer behind `kestvec-derive`. The macros of that
//! crate generate companion types whose fields are the unaligned forms defined
//! here, and implementations of the traits defined here; every path they emit
//! starts at the root `kestvec`. The crate keeps to exactly the items the
//! generated code names, and keeps them sound: each `unsafe` block states the
//! invariant it relies on, and the unsafe code is tested on its own.
//!
//! # The model
//!
//! A *ULE* type ("unaligned little-endian") is a `Copy` type with alignment 1
//! and no padding, for which a validator decides whether a run of bytes is a
//! sequence of valid values. Once the validator has accepted a byte slice, the
//! slice can be viewed as `&[T]` without copying, at any address:
//!
//! ```
//! use kestvec::ule::{AsULE, RawBytesULE, ULE};
//!
//! // Three little-endian u16 values, at an odd address inside a buffer.
//! let buffer = [0xff, 0x01, 0x00, 0x34, 0x12, 0xff, 0xff];
//! let values = RawBytesULE::<2>::parse_bytes(&buffer[1..]).unwrap();
//! let decoded: Vec<u16> = values.iter().map(|v| u16::from_unaligned(*v)).collect();
//! assert_eq!(decoded, [0x0001, 0x1234, 0xffff]);
//!
//! // A length that is not a whole number of values is rejected.
//! assert!(RawBytesULE::<2>::parse_bytes(&buffer[..3]).is_err());
//! ```
//!
//! [`ule::AsULE`] links an ordinary (aligned) type to its ULE form, so that a
//! value can be stored as bytes and read back by value.
//!
//! # Modules
//!
//! - [`ule`]: the [`ULE`](ule::ULE) and [`AsULE`](ule::AsULE) traits, the
//!   error type [`UleError`](ule::UleError), and the unaligned forms of the
//!   primitive types ([`RawBytesULE`](ule::RawBytesULE) for integers and
//!   floats, [`CharULE`](ule::CharULE) for `char`; `u8`, `i8`, `bool` and
//!   arrays of ULE types are their own forms); the [`VarULE`](ule::VarULE)
//!   trait of dynamically sized types, implemented for `str` and `[T]`.
//! - [`KestSlice`]: a slice of values stored in their unaligned forms.
//! - [`KestVec`]: a borrowed or owned sequence of such values, which
//!   dereferences to a [`KestSlice`].
//! - [`maps`]: [`KestMapKV`](maps::KestMapKV), which names the containers
//!   of a value type.
//! - Variable-length values: [`EncodeAsVarULE`](ule::EncodeAsVarULE)
//!   writes an owned value as the bytes of a `VarULE` type and
//!   [`encode_varule_to_box`](ule::encode_varule_to_box) boxes the result;
//!   [`MultiFieldsULE`](ule::MultiFieldsULE) stores several variable-length
//!   fields in one run of bytes; [`VarKestSlice`] and [`VarKestVec`] are
//!   sequences of variable-length values; [`VarKestCow`] is a borrowed or
//!   boxed one; [`KestFrom`] builds values that borrow from byte forms.
//! - [`vecs`]: the index formats [`Index8`](vecs::Index8),
//!   [`Index16`](vecs::Index16) and [`Index32`](vecs::Index32) of
//!   `MultiFieldsULE` and `VarKestSlice`, and the byte layout of their
//!   indexes.
//!
//! # Features
//!
//! - `derive`: re-exports the four macros of `kestvec-derive`.
//! - `serde`: re-exports `serde` for the `Serialize` and `Deserialize`
//!   implementations that `#[make_varule]` generates on request.
//! - `simdutf8` (default): `str`, and so every text field, tail and
//!   element, is validated by the `simdutf8` crate's vector code instead of
//!   `core::str::from_utf8`; both accept exactly the same bytes.
//! - `std` (default): the validators choose their vector code when first
//!   called, from what the processor has (AVX2 for `bool`, `char` and text
//!   on x86-64). Without it the crate needs only `core` and `alloc`, and
//!   uses the vector code the target enables at compile time (for example
//!   with `-C target-feature=+avx2`).
//!
//! Both default features need their crates: with `default-features = false`
//! the crate has no dependency at all.

#![no_std]

extern crate alloc;

#[cfg(any(test, feature = "std"))]
extern crate std;

pub mod maps;
pub mod ule;
pub mod vecs;

mod kestfrom;
mod kestvec;
mod slice;
mod varcow;
mod varkestvec;

pub use kestfrom::KestFrom;
pub use kestvec::KestVec;
pub use slice::KestSlice;
pub use varcow::VarKestCow;
pub use varkestvec::{VarKestSlice, VarKestVec};

/// The attribute macros of `kestvec-derive`, with the `derive` feature.
#[cfg(feature = "derive")]
pub use kestvec_derive::{make_ule, make_varule};

/// Items the generated code reaches through a path rooted at `kestvec`, so
/// that a user's crate needs no dependency of its own on them.
///
/// This module is not meant to be used directly; its contents follow the
/// needs of the macros.
#[doc(hidden)]
pub mod __kestvec_internal_reexport {
    /// The `Copy` that `#[make_ule]` needs, with the message that says so.
    pub use crate::ule::{check_copy, CopyValue};
    /// How a companion orders as the values it converts back to, with the
    /// message that names `#[kestvec::skip_derive(Ord)]`.
    pub use crate::ule::{cmp_values, OrderedValue};
    /// How companions name a field's byte form, and its check
    /// (`<T as FieldForm<{ has_byte_form::<T>() }>>::ULE`).
    pub use crate::ule::{has_byte_form, FieldForm};
    pub use crate::KestFrom;
    /// Re-export of `alloc::borrow` (the generated code names `ToOwned`).
    pub use alloc::borrow;
    /// Re-export of `alloc::boxed` (the generated code names `Box`).
    pub use alloc::boxed;
    /// Re-export of `serde`, with the `serde` feature (the generated
    /// `Serialize` and `Deserialize` implementations name it).
    #[cfg(feature = "serde")]
    pub use serde;
}
