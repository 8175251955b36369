//! Writing owned values out as the bytes of a [`VarULE`] type.

use super::{EncodeError, UleErrorKind, VarULE, ULE};
use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec;
use alloc::vec::Vec;

/// A value that can be written as the bytes of the [`VarULE`] type `V`.
///
/// This is how a value is turned into its byte form: `encode_var_ule_len`
/// says how many bytes it takes, and `encode_var_ule_write` writes exactly
/// that many. [`encode_varule_to_box`] does both and hands back a
/// `Box<V>`.
///
/// Every `VarULE` type encodes as itself (its bytes are copied), and so do
/// the owned and borrowed forms of strings and slices: `String`, `Box<str>`
/// and `&str` as `str`, `Vec<T>`, `Box<[T]>` and `&[T]` as `[T]`.
/// `#[make_varule]` implements it for the user's struct and for references
/// to it, with the companion type as `V`.
///
/// ```
/// use kestvec::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE};
///
/// let name = String::from("kestvec");
/// assert_eq!(EncodeAsVarULE::<str>::encode_var_ule_len(&name), 7);
/// let boxed: Box<str> = encode_varule_to_box(&name);
/// assert_eq!(&*boxed, "kestvec");
///
/// let numbers: Vec<u8> = vec![1, 2, 3];
/// let mut out = [0; 3];
/// EncodeAsVarULE::<[u8]>::encode_var_ule_write(&numbers, &mut out);
/// assert_eq!(<[u8]>::parse_bytes(&out).unwrap(), [1, 2, 3]);
/// ```
///
/// # Safety
///
/// Implementing this trait promises that `encode_var_ule_write`, given a
/// slice of exactly `encode_var_ule_len` bytes, fills it with bytes that
/// `V::validate_bytes` accepts; and that `encode_var_ule_as_slices`, if it
/// calls its callback, passes slices whose concatenation is such bytes.
/// Code that builds `V` values from the written bytes without validating
/// them relies on it.
///
/// `encode_var_ule_len` and `encode_var_ule_write` have default bodies
/// built on `encode_var_ule_as_slices`; an implementation may provide
/// either that method alone or all three.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be encoded as `{V}`: it does not implement `EncodeAsVarULE<{V}>`",
    label = "cannot be encoded as `{V}`",
    note = "a `#[make_varule]` field is encoded by its type: `&'a str`, `String`, `Cow<'a, str>` and `Box<str>` as `str`, slices and `Vec<T>` of a ULE type `T` as `[T]`, `VarKestVec<'a, T>` as `VarKestSlice<T>`"
)]
pub unsafe trait EncodeAsVarULE<V: VarULE + ?Sized> {
    /// Calls `cb` with byte slices whose concatenation is the encoded value.
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R;

    /// The length in bytes of the encoded value.
    ///
    /// # Panics
    ///
    /// As the other methods do, if the value holds variable-length fields
    /// or values whose offsets do not fit their index format; the panic
    /// reports the caller's location, as every encoder's does.
    #[inline]
    #[track_caller]
    fn encode_var_ule_len(&self) -> usize {
        self.encode_var_ule_as_slices(|slices| slices.iter().map(|s| s.len()).sum())
    }

    /// The length in bytes of the encoded value, or the error naming the
    /// index format that its fields or values do not fit, where
    /// [`encode_var_ule_len`] would panic. Once it returns `Ok`, the other
    /// methods do not panic on that account.
    ///
    /// The default is `Ok(self.encode_var_ule_len())`, right for every
    /// value without an index; types with one (`#[make_varule]` structs with
    /// several variable-length fields, sequences of `VarKestSlice`)
    /// override it.
    ///
    /// # Errors
    ///
    /// The [`EncodeError`] of the first field or value whose offset does
    /// not fit its index format, or whose total overflows `usize`.
    ///
    /// [`encode_var_ule_len`]: EncodeAsVarULE::encode_var_ule_len
    #[inline]
    fn try_encode_var_ule_len(&self) -> Result<usize, EncodeError> {
        Ok(self.encode_var_ule_len())
    }

    /// Writes the encoded value into `dst`.
    ///
    /// Panics if `dst` is not exactly [`encode_var_ule_len`] bytes long.
    ///
    /// [`encode_var_ule_len`]: EncodeAsVarULE::encode_var_ule_len
    #[inline]
    #[track_caller]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        self.encode_var_ule_as_slices(|slices| {
            let total: usize = slices.iter().map(|s| s.len()).sum();
            assert_eq!(
                total,
                dst.len(),
                "destination length differs from the encoded length"
            );
            let mut rest = dst;
            for slice in slices {
                let (head, tail) = rest.split_at_mut(slice.len());
                head.copy_from_slice(slice);
                rest = tail;
            }
        })
    }
}

// SAFETY: the bytes of a valid `V` are what `V::validate_bytes` accepts
// (`VarULE`'s contract), and they are passed on unchanged.
unsafe impl<V: VarULE + ?Sized> EncodeAsVarULE<V> for V {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.as_bytes().len()
    }

    #[inline]
    #[track_caller]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.as_bytes());
    }
}

/// Implements `EncodeAsVarULE<$target>` for an owned or borrowed form that
/// dereferences to `$target`, by encoding the target.
macro_rules! encode_through_deref {
    ($(impl[$($generics:tt)*] $ty:ty => $target:ty;)*) => {$(
        // SAFETY: the value dereferences to a valid `$target`, whose own
        // (identity) encoding is used.
        unsafe impl<$($generics)*> EncodeAsVarULE<$target> for $ty {
            #[inline]
            fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
                <$target as EncodeAsVarULE<$target>>::encode_var_ule_as_slices(&**self, cb)
            }

            #[inline]
            fn encode_var_ule_len(&self) -> usize {
                <$target as EncodeAsVarULE<$target>>::encode_var_ule_len(&**self)
            }

            #[inline]
            fn encode_var_ule_write(&self, dst: &mut [u8]) {
                <$target as EncodeAsVarULE<$target>>::encode_var_ule_write(&**self, dst)
            }
        }
    )*};
}

encode_through_deref! {
    impl[] String => str;
    impl[] Box<str> => str;
    impl[] &str => str;
    impl[T: ULE] Vec<T> => [T];
    impl[T: ULE] Box<[T]> => [T];
    impl[T: ULE] &[T] => [T];
}

/// Encodes `value` as a `V` into a new box.
///
/// Panics if a field or value does not fit its index format;
/// [`try_encode_varule_to_box`] returns that error instead.
///
/// The box's pointer metadata comes from `V::from_bytes_unchecked` on the
/// written bytes, so it is right for every `VarULE` type, including structs
/// whose tail is a slice (whose metadata counts elements, not bytes).
///
/// ```
/// use kestvec::ule::encode_varule_to_box;
///
/// let boxed: Box<[u8]> = encode_varule_to_box(&vec![4_u8, 5]);
/// assert_eq!(&*boxed, [4, 5]);
/// ```
#[track_caller]
pub fn encode_varule_to_box<S, V>(value: &S) -> Box<V>
where
    S: EncodeAsVarULE<V> + ?Sized,
    V: VarULE + ?Sized,
{
    write_to_box(value, value.encode_var_ule_len())
}

/// Encodes `value` as a `V` into a new box, or returns the error naming
/// the index format that one of its fields or values does not fit, where
/// [`encode_varule_to_box`] would panic.
///
/// ```
/// use kestvec::ule::try_encode_varule_to_box;
/// use kestvec::vecs::Index8;
/// use kestvec::VarKestSlice;
///
/// let words = ["a".repeat(300), "b".to_owned()];
/// let err = try_encode_varule_to_box::<_, VarKestSlice<str, Index8>>(&words[..]).unwrap_err();
/// assert_eq!(err.format(), "Index8");
/// let ok = try_encode_varule_to_box::<_, VarKestSlice<str>>(&words[..]).unwrap();
/// assert_eq!(ok.get(1), Some("b"));
/// ```
///
/// # Errors
///
/// The [`EncodeError`] of [`EncodeAsVarULE::try_encode_var_ule_len`]:
/// nothing is allocated then.
pub fn try_encode_varule_to_box<S, V>(value: &S) -> Result<Box<V>, EncodeError>
where
    S: EncodeAsVarULE<V> + ?Sized,
    V: VarULE + ?Sized,
{
    let len = value.try_encode_var_ule_len()?;
    Ok(write_to_box(value, len))
}

/// Writes `value`, of encoded length `len`, into a new box.
#[track_caller]
fn write_to_box<S, V>(value: &S, len: usize) -> Box<V>
where
    S: EncodeAsVarULE<V> + ?Sized,
    V: VarULE + ?Sized,
{
    let mut bytes: Box<[u8]> = vec![0; len].into_boxed_slice();
    value.encode_var_ule_write(&mut bytes);
    // A value nested deeper than the validator's depth limit is valid and
    // encodes fine; only its validation from bytes is refused.
    debug_assert!(
        V::validate_bytes(&bytes).map_or_else(|err| err.kind() == UleErrorKind::TooDeep, |()| true),
        "EncodeAsVarULE wrote bytes that its VarULE type rejects"
    );
    // SAFETY: `EncodeAsVarULE`'s contract makes the written bytes valid
    // bytes of `V`.
    unsafe { box_from_valid_bytes(bytes) }
}

/// Turns a box of bytes into a box of the `V` value they hold, without
/// copying.
///
/// # Safety
///
/// `bytes` must be the bytes of a valid `V`: bytes that `V::validate_bytes`
/// accepts, or would accept but for nesting deeper than
/// [`Depth::LIMIT`](super::Depth::LIMIT).
pub(crate) unsafe fn box_from_valid_bytes<V: VarULE + ?Sized>(bytes: Box<[u8]>) -> Box<V> {
    let len = bytes.len();
    let raw: *mut [u8] = Box::into_raw(bytes);
    // SAFETY: `raw` comes from `Box::into_raw`, so it points to `len`
    // initialised bytes that nothing else uses until `Box::from_raw` below
    // takes them back; `view` is not used after that.
    let view: &[u8] = unsafe { &*raw };
    // SAFETY: the caller promises that the bytes are valid bytes of `V`.
    let value: &V = unsafe { V::from_bytes_unchecked(view) };
    // `from_bytes_unchecked` promises all three; checked because a broken
    // promise would free the allocation with the wrong layout.
    assert!(
        core::ptr::addr_eq(value as *const V, raw.cast_const())
            && core::mem::size_of_val(value) == len
            && core::mem::align_of_val(value) == 1,
        "VarULE::from_bytes_unchecked did not return a view of its own bytes"
    );
    // The box's pointer is the view's, so that it carries the metadata
    // `from_bytes_unchecked` chose: stable Rust has no way to put that
    // metadata on `raw` itself (`<*mut T>::with_metadata_of` is unstable),
    // so its provenance comes through the shared view. The compiler does
    // not exploit that, but Rust's experimental aliasing models (Stacked and
    // Tree Borrows) do not yet bless freeing memory through such a pointer.
    let fat = (value as *const V).cast_mut();
    // SAFETY: `fat` has the address of the allocation of `len` bytes with
    // alignment 1 that `bytes` owned, and describes a value of `len` bytes
    // with alignment 1 (checked above): the same layout, so the box frees
    // it correctly. The bytes are a valid `V`, and `raw` and `view` are not
    // used again.
    unsafe { Box::from_raw(fat) }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::ule::{RawBytesULE, UleError};
    use alloc::borrow::ToOwned;

    /// Encodes through every route and checks that each gives `expected`.
    fn check<S, V>(value: &S, expected: &[u8])
    where
        S: EncodeAsVarULE<V> + ?Sized,
        V: VarULE + ?Sized,
    {
        assert_eq!(value.encode_var_ule_len(), expected.len());
        let mut out = vec![0xaa; expected.len()];
        value.encode_var_ule_write(&mut out);
        assert_eq!(out, expected);
        value.encode_var_ule_as_slices(|slices| assert_eq!(slices.concat(), expected));
        let boxed: Box<V> = encode_varule_to_box(value);
        assert_eq!(boxed.as_bytes(), expected);
    }

    #[test]
    fn every_form_encodes_its_bytes() {
        let text = "héllo";
        check::<str, str>(text, text.as_bytes());
        check::<&str, str>(&text, text.as_bytes());
        check::<String, str>(&text.to_owned(), text.as_bytes());
        check::<Box<str>, str>(&Box::from(text), text.as_bytes());
        check::<str, str>("", b"");

        let numbers = [RawBytesULE([1, 2]), RawBytesULE([3, 4])];
        let bytes = [1, 2, 3, 4];
        check::<[RawBytesULE<2>], _>(&numbers[..], &bytes);
        check::<&[RawBytesULE<2>], _>(&&numbers[..], &bytes);
        check::<Vec<RawBytesULE<2>>, _>(&numbers.to_vec(), &bytes);
        check::<Box<[RawBytesULE<2>]>, _>(&Box::from(&numbers[..]), &bytes);
    }

    /// A type encoded only through `encode_var_ule_as_slices`, in pieces:
    /// the default methods must join them.
    struct Pieces<'a>(&'a [&'a str]);

    // SAFETY: the concatenation of UTF-8 strings is UTF-8.
    unsafe impl EncodeAsVarULE<str> for Pieces<'_> {
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            let slices: Vec<&[u8]> = self.0.iter().map(|s| s.as_bytes()).collect();
            cb(&slices)
        }
    }

    #[test]
    fn default_methods_join_the_slices() {
        check::<_, str>(&Pieces(&["kest", "", "vec€"]), "kestvec€".as_bytes());
        check::<_, str>(&Pieces(&[]), b"");
    }

    #[test]
    #[should_panic(expected = "destination length differs")]
    fn default_write_rejects_a_wrong_destination() {
        Pieces(&["ab"]).encode_var_ule_write(&mut [0; 3]);
    }

    /// A struct whose metadata is its tail's element count, not its byte
    /// length: the box must take its metadata from `from_bytes_unchecked`.
    #[repr(C, packed)]
    struct Tagged {
        tag: u8,
        values: [RawBytesULE<4>],
    }

    // SAFETY: packed, alignment 1, no padding; the validator accepts one
    // byte followed by whole `RawBytesULE<4>` values, and the view keeps the
    // address and takes the element count from the tail.
    unsafe impl VarULE for Tagged {
        fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
            match bytes.split_first() {
                Some((_, rest)) => <[RawBytesULE<4>]>::validate_bytes(rest),
                None => Err(UleError::parse::<Self>()),
            }
        }

        unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
            let count = (bytes.len() - 1) / 4;
            let raw = core::ptr::slice_from_raw_parts(bytes.as_ptr(), count);
            // SAFETY: the bytes are one tag byte and `count` values, which
            // is exactly a `Tagged` of that element count.
            unsafe { &*(raw as *const Self) }
        }
    }

    #[test]
    fn boxes_take_metadata_from_the_view() {
        let bytes = [7_u8, 1, 0, 0, 0, 2, 0, 0, 0];
        let tagged = Tagged::parse_bytes(&bytes).unwrap();
        let boxed: Box<Tagged> = encode_varule_to_box(tagged);
        assert_eq!(core::mem::size_of_val(&*boxed), 9);
        assert_eq!((boxed.tag, boxed.values.len()), (7, 2));
        assert_eq!(boxed.as_bytes(), bytes);
    }
}
