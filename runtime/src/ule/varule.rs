//! Dynamically sized types backed by validated bytes.

use super::{Depth, UleError, ULE};
use alloc::boxed::Box;

/// A dynamically sized type whose values can be read in place from validated
/// bytes.
///
/// A `VarULE` type is to a byte slice what a [`ULE`] type is to a fixed-size
/// chunk: once [`VarULE::validate_bytes`] has accepted a slice, the slice can
/// be viewed as `&Self` without copying, at any address. `str` and `[T]` for
/// any `T: ULE` are `VarULE` types, as is [`KestSlice`](crate::KestSlice);
/// `#[derive(VarULE)]` implements it for a packed struct of `ULE` fields
/// followed by one `VarULE` field.
///
/// ```
/// use kestvec::ule::{RawBytesULE, UleError, VarULE};
///
/// let text = <str as VarULE>::parse_bytes(b"h\xc3\xa9llo").unwrap();
/// assert_eq!(text, "héllo");
/// assert_eq!(
///     <str as VarULE>::parse_bytes(b"\xff"),
///     Err(UleError::parse::<str>())
/// );
///
/// let numbers = <[RawBytesULE<2>] as VarULE>::parse_bytes(&[1, 0, 2, 0]).unwrap();
/// assert_eq!(numbers.len(), 2);
/// assert_eq!(numbers.as_bytes(), [1, 0, 2, 0]);
/// let copy: Box<[RawBytesULE<2>]> = numbers.to_boxed();
/// assert_eq!(&*copy, numbers);
/// ```
///
/// # Safety
///
/// Implementing this trait promises all of the following:
///
/// 1. The type has alignment 1, and its pointer metadata is a length (it is
///    a slice, `str`, or a struct whose last field is such a type), so that
///    a reference to it can be made from a byte slice at any address.
/// 2. Every byte slice that `validate_bytes` (or `validate_bytes_at`, at any
///    depth) accepts is the bytes of a valid value, and they reject every
///    other byte slice. They may also reject the bytes of a valid value
///    whose parts nest deeper than [`Depth::LIMIT`] levels, with
///    [`TooDeep`](super::UleErrorKind::TooDeep) and no other error.
/// 3. `from_bytes_unchecked`, given the bytes of a valid value, returns a
///    reference with the same address and the same byte length
///    (`core::mem::size_of_val`) as its input.
/// 4. Every byte of a value is initialised: a value has no padding, so that
///    [`VarULE::as_bytes`] reads only initialised memory.
///
/// The provided methods are part of the contract: code in this crate and
/// code generated for it rely on their documented behaviour, so an
/// implementation must not override them with different behaviour. The one
/// exception is [`VarULE::validate_bytes_at`], which a type whose values hold
/// other variable-length values overrides as its documentation says.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a variable-length byte form: it does not implement `VarULE`",
    label = "not a VarULE type",
    note = "the last field of a `derive(VarULE)` struct is dynamically sized: `str`, `[T]` of a ULE type `T`, `KestSlice<T>`, `VarKestSlice<T>` or another `VarULE` struct; a struct of sized fields only is a `derive(ULE)` type",
    note = "for a vector of strings, write `VarKestVec<'a, str>` in a `#[make_varule]` struct"
)]
pub unsafe trait VarULE: 'static {
    /// Checks that `bytes` are the bytes of a valid value.
    ///
    /// # Errors
    ///
    /// Why they are not: the error of the innermost part that rejected
    /// them (an invalid `bool`, text that is not UTF-8, a bad index),
    /// naming that part's type.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Checks that `bytes` are the bytes of a valid value that lies `depth`
    /// levels inside the value being validated.
    ///
    /// A type whose values hold other variable-length values (a sequence of
    /// them, a struct with such fields) implements its validation here: it
    /// validates each of those values with
    /// `validate_bytes_at(part, depth.enter::<Self>()?)`, and its
    /// `validate_bytes` is `Self::validate_bytes_at(bytes, Depth::TOP)`.
    /// Validation of a recursive type then fails with
    /// [`TooDeep`](super::UleErrorKind::TooDeep) after [`Depth::LIMIT`] levels, whatever the
    /// bytes, instead of exhausting the stack. The derives and the
    /// containers of this crate do so. A type without such parts (`str`,
    /// slices of `ULE` values) keeps this provided method, which ignores the
    /// depth.
    ///
    /// # Errors
    ///
    /// As [`validate_bytes`](Self::validate_bytes), and
    /// [`TooDeep`](super::UleErrorKind::TooDeep) for parts that lie
    /// deeper than [`Depth::LIMIT`].
    #[inline]
    fn validate_bytes_at(bytes: &[u8], depth: Depth) -> Result<(), UleError> {
        let _ = depth;
        Self::validate_bytes(bytes)
    }

    /// Views `bytes` as a value without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must be the bytes of a valid value: a slice that
    /// [`VarULE::validate_bytes`] accepts, or rejects only for nesting too
    /// deep ([`TooDeep`](super::UleErrorKind::TooDeep)).
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self;

    /// Validates `bytes` and views them as a value, without copying.
    ///
    /// The result starts at the address of `bytes` and covers exactly its
    /// bytes.
    ///
    /// # Errors
    ///
    /// The error of [`VarULE::validate_bytes`], which says where the bad
    /// bytes are ([`UleError::location`]) when they are in one value of a
    /// sequence or in one field of a `#[make_varule]` companion.
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        match Self::validate_bytes(bytes) {
            // SAFETY: `validate_bytes` accepted `bytes`, which is all that
            // `from_bytes_unchecked` requires.
            Ok(()) => Ok(unsafe { Self::from_bytes_unchecked(bytes) }),
            Err(err) => Err(err.parsing::<Self>()),
        }
    }

    /// Views the value as its bytes, without copying.
    ///
    /// This is the inverse of [`VarULE::parse_bytes`].
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        // SAFETY: the value occupies `size_of_val(self)` bytes at its
        // address, all initialised because the type has no padding, and
        // `u8` has alignment 1. The result borrows `self`, so the memory
        // stays immutable for its lifetime.
        unsafe {
            core::slice::from_raw_parts(
                (self as *const Self).cast::<u8>(),
                core::mem::size_of_val(self),
            )
        }
    }

    /// Copies the value into a new box.
    ///
    /// The box's pointer metadata comes from `from_bytes_unchecked` on the
    /// copied bytes, never from the byte length: the length of a struct's
    /// slice tail counts elements, not bytes.
    fn to_boxed(&self) -> Box<Self> {
        // SAFETY: the bytes are a copy of a valid value's bytes, which
        // `validate_bytes` accepts.
        unsafe { super::encode::box_from_valid_bytes(Box::from(self.as_bytes())) }
    }
}

/// Whether `bytes` are UTF-8: exactly the slices `core::str::from_utf8`
/// accepts.
///
/// Short ASCII text (most names, keys and labels) is accepted after two
/// loads and a test, without a call. Otherwise, with the `simdutf8` feature,
/// simdutf8's basic validator decides, which accepts the same slices. It
/// checks 64 bytes at a time with AVX2 or SSE4.2 code, chosen when first
/// called with `std` and by the target's compile-time features without it,
/// and hands shorter slices, and every slice on a target without those
/// features, to `core::str::from_utf8`.
#[inline]
fn is_utf8(bytes: &[u8]) -> bool {
    if bytes.len() <= 16 && is_short_ascii(bytes) {
        return true;
    }
    #[cfg(feature = "simdutf8")]
    {
        simdutf8::basic::from_utf8(bytes).is_ok()
    }
    #[cfg(not(feature = "simdutf8"))]
    {
        core::str::from_utf8(bytes).is_ok()
    }
}

/// Whether `bytes`, at most 16 of them, are all ASCII: the OR of two words
/// that cover them, overlapping, has no top bit set in any byte.
#[inline(always)]
fn is_short_ascii(bytes: &[u8]) -> bool {
    let len = bytes.len();
    let word = if let (Some(first), Some(last)) =
        (bytes.first_chunk::<8>(), bytes.last_chunk::<8>())
    {
        u64::from_ne_bytes(*first) | u64::from_ne_bytes(*last)
    } else if let (Some(first), Some(last)) = (bytes.first_chunk::<4>(), bytes.last_chunk::<4>()) {
        u64::from(u32::from_ne_bytes(*first) | u32::from_ne_bytes(*last))
    } else {
        // Three bytes or fewer: the first, the middle and the last.
        match bytes {
            [] => 0,
            [..] => u64::from(bytes[0] | bytes[len / 2] | bytes[len - 1]),
        }
    };
    word & 0x8080_8080_8080_8080 == 0
}

/// Whether the text values laid out back to back in `data` (value `i` is
/// `data[starts[i]..starts[i + 1]]`, the first starting at 0 and the last
/// ending at the end) are each UTF-8, given `starts_at_char`: whether no
/// value but an empty one starts with a continuation byte.
///
/// Each value is UTF-8 exactly when their concatenation, `data`, is and
/// every value starts on a character boundary: the start of a value is the
/// end of `data` or the first byte of the next value that is not empty.
/// So a sequence of short texts is checked with one pass of the vector
/// validator over all of them, instead of one call per value, most of them
/// too short for the vector code.
#[inline]
pub(crate) fn text_values_are_utf8(data: &[u8], starts_at_char: bool) -> bool {
    starts_at_char && is_utf8(data)
}

/// Whether `value` is empty or starts with a byte that is not a
/// continuation byte (`0x80..=0xBF`), that is, on a character boundary if
/// it is part of UTF-8 text.
#[inline]
pub(crate) fn starts_at_char(value: &[u8]) -> bool {
    value.first().is_none_or(|&byte| (byte as i8) >= -0x40)
}

/// Whether `T` is `str`, so that containers can check many texts at once.
#[inline(always)]
pub(crate) fn is_str<T: ?Sized + 'static>() -> bool {
    core::any::TypeId::of::<T>() == core::any::TypeId::of::<str>()
}

// SAFETY: `str` has alignment 1, no padding, and its metadata is its byte
// length. The validator accepts exactly the valid UTF-8 slices (those
// `core::str::from_utf8` accepts), which are the valid `str` values, and
// `from_utf8_unchecked` keeps address and length.
#[diagnostic::do_not_recommend]
unsafe impl VarULE for str {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if is_utf8(bytes) {
            Ok(())
        } else {
            Err(UleError::parse::<Self>())
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller passes bytes that `validate_bytes` accepted,
        // which are valid UTF-8.
        unsafe { core::str::from_utf8_unchecked(bytes) }
    }
}

// SAFETY: `[T]` has the alignment of `T` (1, as `T` is ULE) and no padding,
// since `T` has none; its metadata is its element count. The validator is
// `T`'s, which accepts exactly the slices that are a whole number of valid
// values, and `slice_from_bytes_unchecked` views such bytes at the same
// address with `bytes.len() / size_of::<T>()` elements, which is exactly
// `bytes.len()` bytes (for a zero-sized `T` only the empty slice is valid).
#[diagnostic::do_not_recommend]
unsafe impl<T: ULE> VarULE for [T] {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        T::validate_bytes(bytes)
    }

    /// [`ULE::parse_bytes`], which locates the first invalid value.
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        T::parse_bytes(bytes)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller passes bytes that `validate_bytes`, that is
        // `T::validate_bytes`, accepted.
        unsafe { T::slice_from_bytes_unchecked(bytes) }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::ule::{CharULE, RawBytesULE};
    use std::vec::Vec;

    /// `bytes` at an odd address: `parse_bytes` must give a view of the
    /// very bytes it was given, and `as_bytes` and `to_boxed` must give them
    /// back.
    fn check_view<T: VarULE + ?Sized + PartialEq + core::fmt::Debug>(bytes: &[u8]) {
        let mut buffer = Vec::from([0xaa_u8]);
        buffer.extend_from_slice(bytes);
        let input = &buffer[1..];
        let value = T::parse_bytes(input).unwrap();
        assert!(core::ptr::addr_eq(value, input.as_ptr()));
        assert_eq!(core::mem::size_of_val(value), input.len());
        assert_eq!(value.as_bytes(), input);
        let boxed = value.to_boxed();
        assert_eq!(&*boxed, value);
        assert_eq!(boxed.as_bytes(), input);
        assert!(!core::ptr::addr_eq(&*boxed, input.as_ptr()) || input.is_empty());
    }

    #[test]
    fn views_keep_address_and_length() {
        check_view::<str>(b"");
        check_view::<str>("kestvec: é€😀".as_bytes());
        check_view::<[u8]>(&[1, 2, 3]);
        check_view::<[bool]>(&[0, 1, 1]);
        check_view::<[RawBytesULE<4>]>(&[1, 2, 3, 4, 5, 6, 7, 8]);
        check_view::<[CharULE]>(&[b'a', 0, 0, 0xac, 0x20, 0]);
        check_view::<[RawBytesULE<2>]>(&[]);
        check_view::<[RawBytesULE<0>]>(&[]);
    }

    #[test]
    fn slice_metadata_counts_elements() {
        let bytes = [0_u8; 12];
        let quads = <[RawBytesULE<4>] as VarULE>::parse_bytes(&bytes).unwrap();
        assert_eq!(quads.len(), 3);
        assert_eq!(quads.to_boxed().len(), 3);
        let letters = <[CharULE] as VarULE>::parse_bytes(&bytes[..9]).unwrap();
        assert_eq!(letters.to_boxed().len(), 3);
    }

    #[test]
    fn validators_reject_what_they_must() {
        let cases: [(Result<(), UleError>, UleError); 6] = [
            (
                <str as VarULE>::validate_bytes(b"ab\xff"),
                UleError::parse::<str>(),
            ),
            // A truncated multi-byte sequence and a surrogate encoded in UTF-8.
            (
                <str as VarULE>::validate_bytes(b"\xe2\x82"),
                UleError::parse::<str>(),
            ),
            (
                <str as VarULE>::validate_bytes(b"\xed\xa0\x80"),
                UleError::parse::<str>(),
            ),
            (
                <[RawBytesULE<4>] as VarULE>::validate_bytes(&[0; 6]),
                UleError::length::<RawBytesULE<4>>(6),
            ),
            (
                <[bool] as VarULE>::validate_bytes(&[1, 2]),
                UleError::parse::<bool>(),
            ),
            (
                <[RawBytesULE<0>] as VarULE>::validate_bytes(&[0]),
                UleError::length::<RawBytesULE<0>>(1),
            ),
        ];
        for (result, expected) in cases {
            assert_eq!(result, Err(expected));
        }
    }
}
