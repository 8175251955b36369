//! Unaligned byte forms of values: sized ones ([`ULE`], [`AsULE`]) and
//! dynamically sized ones ([`VarULE`]).
//!
//! [`ULE`] marks types whose values can be read straight out of a byte slice
//! at any address once a validator has accepted the bytes. [`AsULE`] converts
//! an ordinary type to and from such a form by value.
//!
//! The forms provided here:
//!
//! | type | `AsULE::ULE` | valid bytes |
//! |---|---|---|
//! | `u8`, `i8` | itself | all |
//! | `bool` | itself | `0` and `1` |
//! | `u16`, `i16` | [`RawBytesULE<2>`] | all (little-endian) |
//! | `u32`, `i32`, `f32` | [`RawBytesULE<4>`] | all (little-endian) |
//! | `u64`, `i64`, `f64` | [`RawBytesULE<8>`] | all (little-endian) |
//! | `u128`, `i128` | [`RawBytesULE<16>`] | all (little-endian) |
//! | `char` | [`CharULE`] | 3 bytes, little-endian, a Unicode scalar value |
//! | `[T; N]` | `[T::ULE; N]` | N valid values of `T::ULE` in a row |
//!
//! Arrays `[T; N]` of any ULE type `T` are ULE types too, so `[u8; N]` is its
//! own form.

mod arrays;
mod chars;
mod depth;
mod encode;
mod error;
mod layout;
mod multi;
mod plain;
mod simd;
mod varule;

pub use crate::vecs::EncodeError;
pub use depth::Depth;
pub use encode::{encode_varule_to_box, try_encode_varule_to_box, EncodeAsVarULE};
pub use error::{Location, UleError, UleErrorKind, VarField};
#[doc(hidden)]
pub use layout::{
    __align_of_view, __at, __ends, __ends_of_run, __ends_proved, __join, __never, __prove,
    __prove_fields_at, __prove_layout, __prove_sized, __prove_starts, __prove_view,
    __prove_written,
};
pub use multi::MultiFieldsULE;
#[doc(hidden)]
pub use simd::SimdPath as __SimdPath;
pub use varule::VarULE;
pub(crate) use varule::{is_str, starts_at_char, text_values_are_utf8};

/// The derives of `kestvec-derive`, with the `derive` feature: they share
/// their names with the traits they implement, so one `use` brings both.
#[cfg(feature = "derive")]
pub use kestvec_derive::{VarULE, ULE};

// The unaligned forms are declared here, and implemented in their own
// files, so that the type names in error messages are the public paths.

/// The unaligned little-endian form of the multi-byte integers and floats:
/// `N` bytes, least significant first.
///
/// Every byte pattern is valid, so the bytes are public. The form of `u16`
/// and `i16` is `RawBytesULE<2>`, of `u32`, `i32` and `f32` it is
/// `RawBytesULE<4>`, of `u64`, `i64` and `f64` `RawBytesULE<8>`, and of
/// `u128` and `i128` `RawBytesULE<16>`. Equality is byte equality (for
/// floats, bit equality: `NaN` equals itself and `0.0` differs from `-0.0`).
///
/// ```
/// use kestvec::ule::RawBytesULE;
///
/// let value = RawBytesULE::<2>::from(-2_i16);
/// assert_eq!(value.0, [0xfe, 0xff]);
/// assert_eq!(value.as_unsigned_int(), 0xfffe);
/// assert_eq!(value.as_signed_int(), -2);
/// assert_eq!(u16::from(value), 0xfffe);
/// ```
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash, Debug)]
pub struct RawBytesULE<const N: usize>(pub [u8; N]);

/// The unaligned form of `char`: its scalar value in 3 bytes, least
/// significant first.
///
/// Only the bytes of a Unicode scalar value are valid: values above
/// `0x10FFFF` and the surrogates `0xD800..=0xDFFF` are rejected. The bytes
/// are private, so every `CharULE` holds a valid `char`.
///
/// ```
/// use kestvec::ule::{AsULE, CharULE, ULE};
///
/// let stored = CharULE::from_char('€');
/// assert_eq!(CharULE::slice_as_bytes(&[stored]), [0xac, 0x20, 0x00]);
/// assert_eq!(char::from_unaligned(stored), '€');
/// assert!(CharULE::parse_bytes(&[0x00, 0x00, 0x11]).is_err());
/// ```
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash)]
pub struct CharULE([u8; 3]);

/// A type whose values can be read in place from validated bytes.
///
/// "ULE" stands for unaligned little-endian: a ULE type has alignment 1 and
/// a layout made of bytes only, so a byte slice at any address can be viewed
/// as a slice of values once [`ULE::validate_bytes`] has accepted it.
///
/// Equality of ULE values is expected to be byte equality: two values are
/// equal exactly when their bytes are. It is for every form in this crate,
/// and for the derived equality of a packed struct of such forms. The forms
/// of this crate implement `Copy`, `Clone`, `PartialEq`, `Eq`, `Hash` and
/// `Debug`.
///
/// # Safety
///
/// Implementing this trait promises all of the following:
///
/// 1. The type has no padding: every byte of every value is initialised, so
///    that [`ULE::slice_as_bytes`] reads only initialised memory.
/// 2. The type has alignment 1 (`core::mem::align_of::<Self>() == 1`), so
///    that a value may start at any address.
/// 3. Every byte slice that `validate_bytes` accepts is a whole number of
///    valid values of the type: its length is a multiple of
///    `core::mem::size_of::<Self>()`, and each chunk of that size is the
///    bytes of a valid value.
/// 4. `validate_bytes` rejects every other byte slice.
///
/// A zero-sized type must accept only the empty slice; the slice it is viewed
/// as then has no elements.
///
/// The provided methods are part of the contract: code in this crate and code
/// generated for it rely on their documented behaviour, so an implementation
/// must not override them with different behaviour.
///
/// Structs made of ULE fields usually get this implementation from
/// `#[derive(ULE)]`, which requires `#[repr(C, packed)]` or
/// `#[repr(transparent)]` and validates each field with its own type's
/// validator:
///
/// ```
/// use kestvec::ule::{RawBytesULE, ULE, UleError};
///
/// /// A u16 followed by three bytes, five bytes in all.
/// #[repr(C, packed)]
/// #[derive(Copy, Clone, PartialEq, Eq, Debug)]
/// struct Record {
///     id: RawBytesULE<2>,
///     tag: [u8; 3],
/// }
///
/// // SAFETY: `Record` is packed, so it has alignment 1 and no padding; its
/// // fields are ULE types, so a chunk whose field ranges pass their own
/// // validators is a valid `Record`, and any other slice is rejected.
/// unsafe impl ULE for Record {
///     fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
///         if bytes.len() % 5 != 0 {
///             return Err(UleError::length::<Self>(bytes.len()));
///         }
///         for chunk in bytes.chunks_exact(5) {
///             RawBytesULE::<2>::validate_bytes(&chunk[0..2])?;
///             <[u8; 3]>::validate_bytes(&chunk[2..5])?;
///         }
///         Ok(())
///     }
/// }
///
/// let records = Record::parse_bytes(&[1, 0, b'a', b'b', b'c']).unwrap();
/// assert_eq!(records.len(), 1);
/// assert_eq!({ records[0].id }.as_unsigned_int(), 1);
/// assert_eq!(Record::slice_as_bytes(records), [1, 0, b'a', b'b', b'c']);
/// assert_eq!(
///     Record::parse_bytes(&[0; 7]),
///     Err(UleError::length::<Record>(7))
/// );
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a ULE type: it does not implement `ULE`",
    label = "not a ULE type",
    note = "a field of a `derive(ULE)` struct is `u8`, `i8`, `bool`, `CharULE`, `RawBytesULE<N>` (`RawBytesULE<4>` holds a `u32`), an array of these or another `derive(ULE)` struct",
    note = "to keep fields such as `u32` or `char` as they are, write the struct with `#[make_ule(NameULE)]` instead: it stores each field in its byte form"
)]
pub unsafe trait ULE: Sized + Copy + 'static {
    /// Checks that `bytes` is a whole number of valid values of this type.
    ///
    /// The empty slice is accepted.
    ///
    /// # Errors
    ///
    /// [`UleError::length`] when the length is not a multiple of the
    /// type's size, and an error (typically [`UleError::parse`]) when some
    /// chunk is not a valid value.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Validates `bytes` and views them as a slice of values, without copying.
    ///
    /// The result has `bytes.len() / size_of::<Self>()` elements and starts
    /// at the address of `bytes`.
    ///
    /// # Errors
    ///
    /// The error of [`ULE::validate_bytes`], with the index and the byte
    /// offset of the first invalid value when there are several
    /// ([`UleError::location`]).
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&[Self], UleError> {
        match Self::validate_bytes(bytes) {
            // SAFETY: `validate_bytes` accepted `bytes`, which by the
            // trait's contract makes them a whole number of valid values.
            Ok(()) => Ok(unsafe { Self::slice_from_bytes_unchecked(bytes) }),
            Err(err) => Err(locate_value::<Self>(bytes, err)),
        }
    }

    /// Views `bytes` as a slice of values without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must be a whole number of valid values of this type, as any
    /// slice that [`ULE::validate_bytes`] accepts is. For a zero-sized type,
    /// `bytes` must be empty.
    #[inline]
    unsafe fn slice_from_bytes_unchecked(bytes: &[u8]) -> &[Self] {
        const {
            assert!(
                core::mem::align_of::<Self>() == 1,
                "a ULE type must have alignment 1"
            )
        };
        let len = bytes
            .len()
            .checked_div(core::mem::size_of::<Self>())
            .unwrap_or(0);
        debug_assert!(
            bytes.len() == len * core::mem::size_of::<Self>(),
            "byte length is not a whole number of values"
        );
        // SAFETY: the pointer is non-null and, with alignment 1 (checked
        // above), aligned for `Self`. The caller promises that the bytes are
        // `len` valid values (for a zero-sized type, `len` is 0), so the
        // `len * size_of::<Self>()` bytes read lie inside `bytes`, are
        // initialised and form valid values. The result borrows `bytes`, so
        // the memory stays immutable for its lifetime.
        unsafe { core::slice::from_raw_parts(bytes.as_ptr().cast::<Self>(), len) }
    }

    /// Views a slice of values as its bytes, without copying.
    ///
    /// This is the inverse of [`ULE::parse_bytes`]: parsing the result gives
    /// back a slice equal to `slice`.
    #[inline]
    fn slice_as_bytes(slice: &[Self]) -> &[u8] {
        // SAFETY: the memory of `slice` is `size_of_val(slice)` bytes long,
        // every one of them initialised because the type has no padding, and
        // `u8` has alignment 1. The result borrows `slice`, so the memory
        // stays immutable for its lifetime.
        unsafe {
            core::slice::from_raw_parts(slice.as_ptr().cast::<u8>(), core::mem::size_of_val(slice))
        }
    }
}

/// A type that can be stored as a [`ULE`] value and read back by value.
///
/// `from_unaligned(to_unaligned(x))` gives back a value equal to `x`.
///
/// Generated companion types hold the form of each field as
/// `<FieldType as AsULE>::ULE` and convert fields with
/// `AsULE::to_unaligned` and `AsULE::from_unaligned`.
///
/// ```
/// use kestvec::ule::{AsULE, CharULE, RawBytesULE};
///
/// let stored: RawBytesULE<4> = 0x0102_0304_u32.to_unaligned();
/// assert_eq!(stored.0, [4, 3, 2, 1]);
/// assert_eq!(u32::from_unaligned(stored), 0x0102_0304);
///
/// let letters: [CharULE; 2] = ['k', 'é'].to_unaligned();
/// assert_eq!(<[char; 2]>::from_unaligned(letters), ['k', 'é']);
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no fixed-size byte form: it does not implement `AsULE`",
    label = "no fixed-size byte form",
    note = "a fixed-size field is an integer (`u32`, `u64`, not `usize`), a float, `bool`, `char`, an array of these, or a type with its own `#[make_ule]`",
    note = "a string, vector or other variable-length field needs `#[make_varule]` on the struct, with the field written `&'a str`, `Cow<'a, str>`, `VarKestVec<'a, str>` (strings) or `KestVec<'a, T>`",
    note = "a field whose type has its own `#[make_varule(ItsULE)]` is written with `#[kestvec::varule(ItsULE)]` on the field"
)]
pub trait AsULE: Copy {
    /// The unaligned form of this type.
    type ULE: ULE;

    /// Converts a value to its unaligned form.
    fn to_unaligned(self) -> Self::ULE;

    /// Converts an unaligned form back to a value.
    fn from_unaligned(unaligned: Self::ULE) -> Self;
}

/// The byte form of `T` and its conversions as generated code names them:
/// `<T as FieldForm<{ has_byte_form::<T>() }>>::ULE` is `<T as AsULE>::ULE`,
/// and `to_unaligned` and `from_unaligned` are those of [`AsULE`].
///
/// When `T` has no byte form, the constant argument does not compile, which
/// is the error at the field; the compiler then takes the form (or the
/// conversion) for an error and reports nothing else that names it, where a
/// plain `<T as AsULE>::ULE` would be reported again by every item that uses
/// the companion. So generated items need no `T: AsULE` bound of their own.
/// The constant's value plays no part.
#[doc(hidden)]
pub trait FieldForm<const CHECKED: bool>: Sized {
    /// `<Self as AsULE>::ULE`.
    type ULE: ULE;

    /// `<Self as AsULE>::to_unaligned`.
    fn to_unaligned(self) -> Self::ULE;

    /// `<Self as AsULE>::from_unaligned`.
    fn from_unaligned(unaligned: Self::ULE) -> Self;
}

impl<T: AsULE, const CHECKED: bool> FieldForm<CHECKED> for T {
    type ULE = <T as AsULE>::ULE;

    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        <T as AsULE>::to_unaligned(self)
    }

    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        <T as AsULE>::from_unaligned(unaligned)
    }
}

/// The constant argument of [`FieldForm`]: compiles exactly when `T` has a
/// byte form.
#[doc(hidden)]
#[must_use]
pub const fn has_byte_form<T: AsULE>() -> bool {
    true
}

/// A type whose values are ordered, as a companion that orders as the
/// values it converts back to needs them to be: every `Ord` type is one.
///
/// It exists for its message: a struct without `Ord` under
/// `#[make_ule]`'s default ordering is told how to leave the ordering out.
#[doc(hidden)]
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not `Ord`, which its byte form's ordering needs: the byte form orders as the values it holds",
    label = "not `Ord`",
    note = "derive or implement `Ord` for `{Self}`, or leave the byte form unordered with `#[kestvec::skip_derive(Ord)]` (a float field has no `Ord`)"
)]
pub trait OrderedValue: Ord {}

impl<T: Ord + ?Sized> OrderedValue for T {}

/// A type whose values are copied, as `AsULE`, and so every `#[make_ule]`
/// type, needs them to be: every `Copy` type is one.
///
/// It exists for its message: a `#[make_ule]` struct without `Copy` is told
/// what to derive.
#[doc(hidden)]
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not `Copy`, which `#[make_ule]` needs: values go to and from their byte form by copy",
    label = "not `Copy`",
    note = "derive `Copy` and `Clone` for `{Self}`, which needs every field to be `Copy`; a field such as `Vec<T>` or `String` needs `#[make_varule]` instead"
)]
pub trait CopyValue: Copy {}

impl<T: Copy> CopyValue for T {}

/// Compiles exactly when `T` is [`CopyValue`], with its message.
#[doc(hidden)]
pub const fn check_copy<T: CopyValue>() {}

/// `Ord::cmp` of two values of a type that must be [`OrderedValue`].
#[doc(hidden)]
#[inline]
#[must_use]
pub fn cmp_values<T: OrderedValue + ?Sized>(a: &T, b: &T) -> core::cmp::Ordering {
    Ord::cmp(a, b)
}

/// Checks that `len` bytes are a whole number of values of `T`: a multiple
/// of its size, or zero for a zero-sized `T`.
#[inline]
fn check_length<T>(len: usize) -> Result<(), UleError> {
    let whole = match core::mem::size_of::<T>() {
        0 => len == 0,
        size => len % size == 0,
    };
    if whole {
        Ok(())
    } else {
        Err(UleError::length::<T>(len))
    }
}

/// Where `U`'s validator, which rejected `bytes` with `err`, found them bad:
/// the first value it rejects alone. Run only once validation has failed; a
/// length that is no whole number of values, or a single value, has nothing
/// more to say.
#[cold]
#[inline(never)]
pub(crate) fn locate_value<U: ULE>(bytes: &[u8], err: UleError) -> UleError {
    let size = core::mem::size_of::<U>();
    if size == 0 || bytes.len() % size != 0 || bytes.len() == size {
        return err;
    }
    bytes
        .chunks_exact(size)
        .enumerate()
        .find_map(|(index, value)| {
            U::validate_bytes(value)
                .err()
                .map(|found| found.in_value::<U>(index, index * size))
        })
        .unwrap_or(err)
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::vec::Vec;

    /// Every form, at odd addresses: `parse_bytes` and `slice_as_bytes` must
    /// give back the very bytes they were given, at the same address.
    #[test]
    fn parse_then_view_returns_the_same_bytes_at_any_address() {
        fn check<T: ULE>(bytes: &[u8]) {
            for start in 1..4 {
                let mut buffer = Vec::from([0xaa_u8; 3]);
                buffer.truncate(start);
                buffer.extend_from_slice(bytes);
                let input = &buffer[start..];
                let values = T::parse_bytes(input).unwrap();
                assert_eq!(values.len(), input.len() / core::mem::size_of::<T>());
                assert_eq!(values.as_ptr().cast::<u8>(), input.as_ptr());
                let back = T::slice_as_bytes(values);
                assert_eq!(back, input);
                assert_eq!(back.as_ptr(), input.as_ptr());
            }
        }
        let bytes: Vec<u8> = (0..48).collect();
        check::<u8>(&bytes);
        check::<i8>(&bytes);
        check::<RawBytesULE<2>>(&bytes);
        check::<RawBytesULE<4>>(&bytes);
        check::<RawBytesULE<8>>(&bytes);
        check::<RawBytesULE<16>>(&bytes);
        check::<[u8; 3]>(&bytes);
        check::<[RawBytesULE<2>; 3]>(&bytes);
        check::<bool>(&[0, 1, 1, 0, 1]);
        check::<CharULE>(&[b'a', 0, 0, 0xff, 0xd7, 0, 0xff, 0xff, 0x10]);
    }
}
