//! Derive and attribute macros for `kestvec`, the library of unaligned,
//! zero-copy byte forms of plain values.
//!
//! Depend on `kestvec` alone: its `derive` feature re-exports these macros
//! (`kestvec::ule::{ULE, VarULE}` beside the traits, `kestvec::make_ule` and
//! `kestvec::make_varule` at the root).
//!
//! ```toml
//! [dependencies]
//! kestvec = { version = "0.1", features = ["derive"] }
//! ```
//!
//! This crate is what the compiler loads: it registers the macros, links
//! the C++ core its build script compiles, and hands every use to
//! `kestvec-derive-bridge`, which encodes the input for the core, makes one
//! call into it and builds the output from what it returns. That crate has
//! no build script, so cargo compiles it while this one's compiles the C++.

#![deny(
    missing_docs,
    unsafe_op_in_unsafe_fn,
    clippy::undocumented_unsafe_blocks
)]

extern crate proc_macro;

use kestvec_derive_bridge::{expand, Core, Macro};
use proc_macro::TokenStream;

extern "C" {
    fn kestvec_derive_expand(
        name: *const std::ffi::c_char,
        name_len: usize,
        attr: *const u8,
        attr_len: usize,
        item: *const u8,
        item_len: usize,
        out: *mut *mut u8,
        out_len: *mut usize,
    ) -> i32;
    fn kestvec_derive_free(ptr: *mut u8, len: usize);
}

// SAFETY: the two are the core's entry points, from the archive the build
// script links into this crate.
const CORE: Core = unsafe { Core::new(kestvec_derive_expand, kestvec_derive_free) };

/// Derives `ULE`: the validator of a packed struct of byte forms.
///
/// It implements `kestvec::ule::ULE` for a plain-bytes struct. Use it as
/// `kestvec::ule::ULE` (the `derive` feature of `kestvec`), beside the trait
/// of the same name. The struct must be `#[repr(C, packed)]` or `#[repr(transparent)]`, have
/// at least one field and no generic parameters, and every field type must
/// itself be `ULE`. The generated `validate_bytes` accepts a byte slice
/// holding any whole number of values and checks each value field by field
/// with the fields' own validators. The struct itself is not re-emitted.
///
/// ```
/// use kestvec::ule::{RawBytesULE, ULE};
///
/// #[derive(Copy, Clone, ULE)]
/// #[repr(C, packed)]
/// pub struct PointULE {
///     pub x: RawBytesULE<2>,
///     pub y: RawBytesULE<2>,
///     pub visible: bool,
/// }
///
/// let points = PointULE::parse_bytes(&[1, 0, 2, 0, 1]).unwrap();
/// assert_eq!(points.len(), 1);
/// assert!(PointULE::parse_bytes(&[1, 0, 2, 0, 7]).is_err());
/// ```
///
/// Misuse is reported at the offending part of the item, for example
/// "derive(ULE) must be applied to a #[repr(C, packed)] or
/// #[repr(transparent)] type".
#[proc_macro_derive(ULE)]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    expand(CORE, Macro::Derive("ULE"), TokenStream::new(), input)
}

/// Derives `VarULE`: reads a packed struct with an unsized last field in place.
///
/// It implements `kestvec::ule::VarULE` for a plain-bytes struct whose last
/// field is dynamically sized. Use it as `kestvec::ule::VarULE` (the
/// `derive` feature of `kestvec`), beside the trait of the same name. The
/// struct must be `#[repr(C, packed)]` or `#[repr(transparent)]`, have
/// at least one field and no generic parameters. Every field but the last
/// must be `ULE`; the last one must be `VarULE` (`str`, `[T]` of a `ULE`
/// type, `kestvec::KestSlice<T>`, or another such struct). The generated
/// `validate_bytes` checks the sized fields one by one and then the bytes
/// after them as the last field; `from_bytes_unchecked` views the bytes as
/// the struct, in place, with the pointer metadata of the last field. Beside
/// the implementation the derive emits the size of the sized fields as the
/// constant `__IMPL_VarULE_FOR_<name>_ULE_SIZE` (the name without a raw
/// identifier's `r#`). The struct itself is not re-emitted.
///
/// The expansion asserts the struct's layout at compile time: each sized
/// field where it is checked, the last field right after them, alignment 1.
/// An attribute applied after the derive that changes the representation is
/// therefore a compile error. These assertions need Rust 1.85 or later.
///
/// ```
/// use kestvec::ule::{AsULE, RawBytesULE, VarULE};
///
/// /// A message: an id and a flag, then the text, in as many bytes as
/// /// the text needs.
/// #[derive(VarULE)]
/// #[repr(C, packed)]
/// pub struct MessageULE {
///     pub id: RawBytesULE<2>,
///     pub urgent: bool,
///     pub text: str,
/// }
///
/// let bytes = [7, 0, 1, b'h', b'i'];
/// let message = MessageULE::parse_bytes(&bytes).unwrap();
/// assert_eq!(u16::from_unaligned(message.id), 7);
/// assert!({ message.urgent });
/// assert_eq!(&message.text, "hi");
/// // Read in place: the view covers the input bytes themselves.
/// assert_eq!(message.as_bytes().as_ptr(), bytes.as_ptr());
///
/// // Too short for the sized fields, a bad flag, text that is not UTF-8.
/// assert!(MessageULE::parse_bytes(&[7, 0]).is_err());
/// assert!(MessageULE::parse_bytes(&[7, 0, 2, b'h']).is_err());
/// assert!(MessageULE::parse_bytes(&[7, 0, 1, 0xff]).is_err());
/// ```
///
/// Misuse is reported at the offending part of the item, for example
/// "derive(VarULE) must be applied to a struct without any generics" at the
/// generic parameters.
#[proc_macro_derive(VarULE)]
pub fn varule_derive(input: TokenStream) -> TokenStream {
    expand(CORE, Macro::Derive("VarULE"), TokenStream::new(), input)
}

/// Makes the fixed-size byte form of a struct or of a byte enum.
///
/// It adds a companion plain-bytes type, named by the argument, to a struct
/// of fixed-size fields or to a field-less `#[repr(u8)]` enum; use it as
/// `kestvec::make_ule` (the `derive` feature of `kestvec`). For a struct, the companion holds the `ULE` form of every field and
/// implements `ULE`; the struct gets `kestvec::ule::AsULE` with the
/// companion as its form. For an enum with explicit discriminants from 0 to
/// 255, the companion is one byte that accepts exactly those discriminants,
/// and the enum gets `AsULE` and `new_from_u8`. Both get
/// `kestvec::maps::KestMapKV`, and the companion orders as the values do.
/// Options on the item: `#[kestvec::derive(Debug, Hash)]` and
/// `#[kestvec::skip_derive(Ord, KestMapKV)]`.
///
/// ```
/// use kestvec::ule::{AsULE, ULE};
/// use kestvec::{make_ule, KestVec};
///
/// #[make_ule(PointULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
/// pub struct Point {
///     pub x: u16,
///     pub visible: bool,
/// }
///
/// #[make_ule(ShapeULE)]
/// #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
/// #[repr(u8)]
/// pub enum Shape {
///     Dot = 0,
///     Square = 0x10,
/// }
///
/// let points: KestVec<Point> = [Point { x: 7, visible: true }].into_iter().collect();
/// assert_eq!(points.as_bytes(), [7, 0, 1]);
/// let read = KestVec::<Point>::parse_bytes(&[7, 0, 1]).unwrap();
/// assert_eq!(read.get(0), Some(Point { x: 7, visible: true }));
/// assert!(PointULE::parse_bytes(&[7, 0, 2]).is_err());
///
/// assert_eq!(Shape::new_from_u8(0x10), Some(Shape::Square));
/// assert_eq!(Shape::new_from_u8(1), None);
/// assert_eq!(Shape::from_unaligned(Shape::Dot.to_unaligned()), Shape::Dot);
/// ```
///
/// Misuse is reported at the offending part of the item, for example
/// "#[make_ule] only supports discriminants from 0 to 255" at the variant.
#[proc_macro_attribute]
pub fn make_ule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(CORE, Macro::Attribute("make_ule"), attr, item)
}

/// Makes the variable-length byte form of a struct with strings or vectors.
///
/// It adds a companion variable-length type, named by the argument, to a
/// struct whose fields include variable-length data: `&str`, `&[T]`,
/// `Cow<str>`, `Cow<[T]>`, `String`, `Vec<T>`, `Box<str>`, `Box<[T]>` (the
/// slices and vectors of a `ULE` type `T`, such as `u8`, `bool` or
/// `RawBytesULE<4>`; integers go in `KestVec<'a, u32>`), `KestVec`,
/// `VarKestVec`, `VarKestCow`, or a field of another make_varule struct
/// marked `#[kestvec::varule(ItsULE)]`. Use it as `kestvec::make_varule`
/// (the `derive` feature of `kestvec`).
///
/// The companion is a dynamically sized struct: the `ULE` form of every
/// fixed-size field, then the variable-length data as one tail (several
/// variable-length fields share an index, `kestvec::vecs::Index16` unless
/// `#[kestvec::format(...)]` names `Index8` or `Index32`; each gets a getter
/// on the companion). It implements `VarULE`, so it is read in place from
/// bytes; the struct implements `EncodeAsVarULE` for it. When the struct
/// has a lifetime and borrows its variable-length fields (references,
/// `Cow`, the runtime's vectors), it also gets `KestFrom<'a, Companion>` and
/// `From<&'a Companion>`. The companion gets byte-wise `PartialEq`, `Eq`
/// and, with `#[kestvec::derive(Hash)]`, `Hash`; `Ord` (the struct's own
/// ordering), `KestMapKV` and `ToOwned` unless
/// `#[kestvec::skip_derive(Ord, KestMapKV, ToOwned)]`;
/// `#[kestvec::derive(Debug, Serialize, Deserialize)]` add printing and
/// serde support (human-readable formats see the struct, others the bytes).
/// `#[kestvec::skip_derive(From)]` drops the `From` conversion.
///
/// ```
/// use std::borrow::Cow;
/// use kestvec::ule::{encode_varule_to_box, VarULE};
/// use kestvec::{make_varule, VarKestVec};
///
/// #[make_varule(PlaceULE)]
/// #[kestvec::derive(Debug)]
/// #[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
/// pub struct Place<'a> {
///     pub population: u32,
///     pub name: Cow<'a, str>,
///     pub aliases: VarKestVec<'a, str>,
/// }
///
/// let oslo = Place {
///     population: 709_000,
///     name: Cow::Borrowed("Oslo"),
///     aliases: VarKestVec::from_elements(&["Christiania", "Kristiania"]),
/// };
/// let boxed: Box<PlaceULE> = encode_varule_to_box(&oslo);
/// let read = PlaceULE::parse_bytes(boxed.as_bytes()).unwrap();
/// assert_eq!(read.name(), "Oslo");
/// assert_eq!(Place::from(read), oslo);
/// assert_eq!(format!("{read:?}"), format!("{oslo:?}"));
///
/// let places: VarKestVec<PlaceULE> = VarKestVec::from_elements(&[oslo.clone()]);
/// assert_eq!(places.get(0).map(Place::from), Some(oslo));
/// assert!(PlaceULE::parse_bytes(&boxed.as_bytes()[..5]).is_err());
/// ```
///
/// Misuse is reported at the offending part of the item, for example
/// "#[make_varule] must be applied to a struct with at least one field" at
/// the struct.
#[proc_macro_attribute]
pub fn make_varule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(CORE, Macro::Attribute("make_varule"), attr, item)
}

/// Test support, with the `test-faults` feature only: one use of a macro
/// whose output from the core is replaced by a malformed one (see
/// `bridge-lib/src/faults.rs`).
#[cfg(feature = "test-faults")]
#[doc(hidden)]
#[proc_macro]
pub fn __core_fault(input: TokenStream) -> TokenStream {
    kestvec_derive_bridge::core_fault(CORE, input)
}

#[cfg(test)]
mod tests {
    use super::*;
    use kestvec_derive_bridge::wire;

    /// Runs the core's macro `which` on `item` (in wire form), without an
    /// attribute argument, and returns the texts of every record of its
    /// output.
    fn core_output_texts(which: Macro, item: &[u8]) -> Vec<String> {
        let (status, out) = CORE.call(which, &[], item);
        assert_eq!(status, 0);
        wire::Reader::new(out.bytes().expect("the core returns a buffer"))
            .map(|record| match record.expect("the core's output reads") {
                wire::Record::Text { text, .. }
                | wire::Record::Literal { text, .. }
                | wire::Record::Ident { text, .. } => text.to_owned(),
                _ => String::new(),
            })
            .collect()
    }

    #[test]
    fn the_core_runs_each_macro_by_the_name_the_bridge_passes() {
        // `struct S;`, which every macro rejects with a message of its own.
        let item = [
            0x01, 0, 0, 0, 0, 6, 0, 0, 0, b's', b't', b'r', b'u', b'c', b't', //
            0x01, 1, 0, 0, 0, 1, 0, 0, 0, b'S', //
            0x02, 2, 0, 0, 0, b';', 0,
        ];
        let message = |which| {
            core_output_texts(which, &item)
                .into_iter()
                .find(|text| text.contains("\""))
                .unwrap_or_default()
        };
        for (which, says) in [
            (Macro::Derive("ULE"), "derive(ULE) must be applied to"),
            (Macro::Derive("VarULE"), "derive(VarULE) must be applied to"),
            (Macro::Attribute("make_ule"), "expected identifier"),
            (Macro::Attribute("make_varule"), "expected identifier"),
            (Macro::Derive("Ule"), "kestvec-derive has no macro `Ule`"),
        ] {
            let text = message(which);
            assert!(text.contains(says), "{}: {text}", which.display_name());
        }
    }

    #[test]
    fn the_core_takes_exactly_the_punctuation_the_bridge_sends() {
        for byte in 0..=255u8 {
            let item = [0x02, 0, 0, 0, 0, byte, 0];
            let refused = core_output_texts(Macro::Derive("ULE"), &item)
                .iter()
                .any(|text| text.contains("invalid punctuation character"));
            let sent = byte.is_ascii() && wire::PUNCT_CHARS.contains(char::from(byte));
            assert_eq!(refused, !sent, "byte {byte:#04x}");
        }
    }
}
