//! [`MultiFieldsULE`]: several variable-length fields in one run of bytes.

use super::{Depth, EncodeAsVarULE, UleError, VarField, VarULE};
use crate::vecs::{self, EncodeError, Index16, IndexFormat};
use core::fmt;
use core::marker::PhantomData;

/// `N` variable-length fields stored back to back behind an index of
/// format `F`.
///
/// This is the tail of a `#[make_varule]` companion whose struct has more
/// than one variable-length field. The bytes are laid out as described in
/// [`vecs`](crate::vecs): `N - 1` numbers of `F`'s width giving where fields
/// 1 to `N - 1` start, then the fields' bytes. Two fields take one number of
/// index, three take two, and so on; a single field takes none.
///
/// It is a dynamically sized type over bytes (alignment 1, its metadata is
/// its byte length). Its validator checks the index only: each field's own
/// validation is `validate_field`, which the generated validator calls for
/// every field with that field's type.
///
/// ```
/// use kestvec::ule::{MultiFieldsULE, VarULE};
/// use kestvec::vecs::Index8;
///
/// type Two = MultiFieldsULE<2, Index8>;
///
/// // Write: lay out the index for the lengths, then fill each field.
/// let lengths = [5, 3];
/// let mut bytes = vec![0; Two::compute_encoded_len_for(lengths)];
/// let multi = Two::new_from_lengths_partially_initialized(lengths, &mut bytes);
/// // SAFETY: each field is written with the type it is later read as.
/// unsafe {
///     multi.set_field_at::<str, str>(0, "hello");
///     multi.set_field_at::<[u8], [u8]>(1, &[1, 2, 3]);
/// }
/// assert_eq!(bytes, [5, b'h', b'e', b'l', b'l', b'o', 1, 2, 3]);
///
/// // Read: validate the index, then each field with its own type.
/// let multi = Two::parse_bytes(&bytes).unwrap();
/// // SAFETY: both indexes are below 2, and each field is read as the type
/// // it was validated as.
/// unsafe {
///     multi.validate_field::<str>(0).unwrap();
///     multi.validate_field::<[u8]>(1).unwrap();
///     assert_eq!(multi.get_field::<str>(0), "hello");
///     assert_eq!(multi.get_field::<[u8]>(1), [1, 2, 3]);
/// }
///
/// // A start past the end of the data is rejected.
/// assert!(Two::parse_bytes(&[9, b'x']).is_err());
/// ```
#[repr(transparent)]
pub struct MultiFieldsULE<const N: usize, F: IndexFormat = Index16> {
    format: PhantomData<F>,
    bytes: [u8],
}

impl<const N: usize, F: IndexFormat> MultiFieldsULE<N, F> {
    /// Validates the index of `bytes` and views them as fields, without
    /// copying. The fields' contents are not checked: see
    /// [`validate_field`](Self::validate_field).
    ///
    /// # Errors
    ///
    /// [`UleError::parse`] of this type when the index is not `N - 1`
    /// ascending starts inside the bytes.
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    /// The total length in bytes of `N` fields of the given lengths,
    /// index included.
    ///
    /// # Panics
    ///
    /// With a message naming the format if a field would start at an
    /// offset the format cannot store, or if the total overflows `usize`.
    #[inline]
    #[track_caller]
    pub fn compute_encoded_len_for(lengths: [usize; N]) -> usize {
        vecs::encoded_len::<F>(lengths.into_iter(), "MultiFieldsULE")
    }

    /// [`compute_encoded_len_for`](Self::compute_encoded_len_for), with an
    /// error naming the format instead of a panic. Its argument is the
    /// fields' own `try_` lengths, so that a field that cannot be encoded
    /// gives its error too.
    ///
    /// # Errors
    ///
    /// The first of the fields' own errors, or the [`EncodeError`] of a
    /// field that starts at an offset the format cannot store.
    #[inline]
    pub fn try_compute_encoded_len_for(
        lengths: [Result<usize, EncodeError>; N],
    ) -> Result<usize, EncodeError> {
        vecs::try_encoded_len::<F>(lengths.into_iter(), "MultiFieldsULE")
    }

    /// Writes the index for fields of the given lengths at the start of
    /// `output` and views `output` as those fields. The fields keep whatever
    /// bytes `output` held; fill them with [`set_field_at`](Self::set_field_at).
    ///
    /// # Panics
    ///
    /// If `output` is not exactly
    /// [`compute_encoded_len_for(lengths)`](Self::compute_encoded_len_for)
    /// bytes long, or (as that function does) if the lengths do not fit the
    /// format.
    #[track_caller]
    pub fn new_from_lengths_partially_initialized(
        lengths: [usize; N],
        output: &mut [u8],
    ) -> &mut Self {
        let total = Self::compute_encoded_len_for(lengths);
        assert_eq!(
            output.len(),
            total,
            "MultiFieldsULE: the output is not as long as the encoded fields"
        );
        let index_len = vecs::index_len::<F>(N).expect("checked by compute_encoded_len_for");
        vecs::write_index::<F>(&mut output[..index_len], &lengths, "MultiFieldsULE");
        debug_assert!(<Self as VarULE>::validate_bytes(output).is_ok());
        Self::from_bytes_mut(output)
    }

    /// Views bytes whose index is valid as fields, mutably.
    fn from_bytes_mut(bytes: &mut [u8]) -> &mut Self {
        // SAFETY: `Self` is `#[repr(transparent)]` over `[u8]` (the marker
        // is a zero-sized field with alignment 1), so the cast keeps the
        // address and the byte length as metadata, and the result borrows
        // `bytes` exclusively. Callers pass only bytes with a valid index,
        // which is all a `MultiFieldsULE` requires.
        unsafe { &mut *(bytes as *mut [u8] as *mut Self) }
    }

    /// The index and the data, split.
    #[inline]
    fn split(&self) -> (&[u8], &[u8]) {
        // The index was validated when `self` was made, so this holds; it is
        // checked anyway (an unreachable panic, never an out-of-bounds read).
        let len = vecs::index_len::<F>(N).expect("index was validated");
        self.bytes.split_at(len)
    }

    /// The byte range of field `index` inside the whole bytes.
    #[inline]
    fn field_range(&self, index: usize) -> core::ops::Range<usize> {
        let (index_bytes, data) = self.split();
        let range = vecs::value_range::<F>(index_bytes, data.len(), N, index);
        range.start + index_bytes.len()..range.end + index_bytes.len()
    }

    /// The bytes of field `index`.
    ///
    /// # Panics
    ///
    /// If `index >= N`.
    #[inline]
    pub fn field_bytes(&self, index: usize) -> &[u8] {
        &self.bytes[self.field_range(index)]
    }

    /// Checks that field `index` holds valid bytes of `T`.
    ///
    /// # Errors
    ///
    /// `T`'s error, which says which field it was found in
    /// ([`UleError::location`]).
    ///
    /// # Safety
    ///
    /// `index` must be less than `N`. (An index out of range panics; it
    /// never reads out of bounds.) The method is `unsafe` because it comes
    /// as a pair with [`get_field`](Self::get_field): a field that passed
    /// this check may be read as `T` there.
    #[inline]
    pub unsafe fn validate_field<T: VarULE + ?Sized>(&self, index: usize) -> Result<(), UleError> {
        T::validate_bytes(self.field_bytes(index)).map_err(|err| Self::in_field(err, index))
    }

    /// Checks that field `index` holds valid bytes of a `T` that lies
    /// `depth` levels inside the value being validated: what a companion's
    /// validator calls, with the depth of the companion's parts (see
    /// [`VarULE::validate_bytes_at`]).
    ///
    /// # Errors
    ///
    /// As for [`validate_field`](Self::validate_field), and
    /// [`UleError::TooDeep`](super::UleErrorKind::TooDeep) for parts nested too
    /// deep.
    ///
    /// # Safety
    ///
    /// As for [`validate_field`](Self::validate_field).
    #[inline]
    pub unsafe fn validate_field_at<T: VarULE + ?Sized>(
        &self,
        index: usize,
        depth: Depth,
    ) -> Result<(), UleError> {
        T::validate_bytes_at(self.field_bytes(index), depth)
            .map_err(|err| Self::in_field(err, index))
    }

    /// `err`, found in field `index`.
    #[cold]
    fn in_field(err: UleError, index: usize) -> UleError {
        err.in_field(VarField::Nth { index, count: N })
    }

    /// Views field `index` as a `T`, without validating it.
    ///
    /// # Safety
    ///
    /// `index` must be less than `N`, and field `index` must hold bytes
    /// that `T::validate_bytes` accepts: [`validate_field`](Self::validate_field)
    /// accepted it as `T`, or [`set_field_at`](Self::set_field_at) wrote it
    /// as `T`, and nothing changed it since.
    #[inline]
    pub unsafe fn get_field<T: VarULE + ?Sized>(&self, index: usize) -> &T {
        // SAFETY: the caller promises that the field's bytes are valid
        // bytes of `T`.
        unsafe { T::from_bytes_unchecked(self.field_bytes(index)) }
    }

    /// Writes `value`, encoded as a `T`, into field `index`.
    ///
    /// # Panics
    ///
    /// If `index >= N` or if the field's length (as given to
    /// [`new_from_lengths_partially_initialized`](Self::new_from_lengths_partially_initialized))
    /// differs from `value.encode_var_ule_len()`.
    ///
    /// # Safety
    ///
    /// The field is overwritten with valid bytes of `T`, whatever type it is
    /// read as later. The caller must make sure that every reader of field
    /// `index` (through [`get_field`](Self::get_field), typically the getter of
    /// a companion type) reads it as this same `T`.
    #[track_caller]
    pub unsafe fn set_field_at<T: VarULE + ?Sized, A: EncodeAsVarULE<T> + ?Sized>(
        &mut self,
        index: usize,
        value: &A,
    ) {
        let range = self.field_range(index);
        assert_eq!(
            range.len(),
            value.encode_var_ule_len(),
            "MultiFieldsULE: field {index} was laid out with another length than its value's"
        );
        value.encode_var_ule_write(&mut self.bytes[range]);
    }
}

// SAFETY: `MultiFieldsULE` is transparent over `[u8]`: alignment 1, no
// padding, and its metadata is its byte length. The validator accepts
// exactly the byte slices with a valid index (the fields' contents are any
// bytes, as far as this type is concerned), and the view is a pointer cast
// that keeps the address and the byte length.
#[diagnostic::do_not_recommend]
unsafe impl<const N: usize, F: IndexFormat> VarULE for MultiFieldsULE<N, F> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        vecs::split_checked::<F>(bytes, N, UleError::parse::<Self>).map(|_| ())
    }

    /// Validates the index: an error says so, for the companion whose tail
    /// this is to name itself ([`UleError::location`]).
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        match Self::validate_bytes(bytes) {
            // SAFETY: `validate_bytes` accepted the index, which is all
            // that `from_bytes_unchecked` requires.
            Ok(()) => Ok(unsafe { Self::from_bytes_unchecked(bytes) }),
            Err(err) => Err(err.in_field(VarField::Index)),
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: as in `from_bytes_mut`: the layouts agree, the metadata is
        // kept, and the caller passes bytes with a valid index.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

/// Shows the fields' bytes.
impl<const N: usize, F: IndexFormat> fmt::Debug for MultiFieldsULE<N, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list()
            .entries((0..N).map(|i| self.field_bytes(i)))
            .finish()
    }
}

/// Byte equality.
impl<const N: usize, F: IndexFormat> PartialEq for MultiFieldsULE<N, F> {
    fn eq(&self, other: &Self) -> bool {
        self.bytes == other.bytes
    }
}

impl<const N: usize, F: IndexFormat> Eq for MultiFieldsULE<N, F> {}

// Each test's unsafe block groups calls that share one justification.
#[cfg(test)]
#[allow(clippy::multiple_unsafe_ops_per_block)]
mod tests {
    use super::*;
    use crate::ule::RawBytesULE;
    use crate::vecs::{Index32, Index8};
    use alloc::boxed::Box;
    use alloc::string::String;
    use alloc::vec;
    use alloc::vec::Vec;

    /// Writes three fields (a string, an empty slice, a slice of numbers)
    /// in the format `F`, and reads them back through a validated view.
    fn round_trip<F: IndexFormat>(text: &str, numbers: &[RawBytesULE<2>]) -> Vec<u8> {
        let lengths = [text.len(), 0, numbers.len() * 2];
        let total = MultiFieldsULE::<3, F>::compute_encoded_len_for(lengths);
        assert_eq!(total, 2 * F::WIDTH + text.len() + numbers.len() * 2);
        let mut bytes = vec![0xaa; total];
        let multi =
            MultiFieldsULE::<3, F>::new_from_lengths_partially_initialized(lengths, &mut bytes);
        // SAFETY: every field is read below as the type it is written as.
        unsafe {
            multi.set_field_at::<str, String>(0, &String::from(text));
            multi.set_field_at::<[u8], [u8]>(1, &[]);
            multi.set_field_at::<[RawBytesULE<2>], _>(2, numbers);
        }

        let multi = MultiFieldsULE::<3, F>::parse_bytes(&bytes[..]).unwrap();
        assert_eq!(multi.as_bytes(), bytes);
        // SAFETY: indexes below 3; each field is read as validated.
        unsafe {
            multi.validate_field::<str>(0).unwrap();
            multi.validate_field::<[u8]>(1).unwrap();
            multi.validate_field::<[RawBytesULE<2>]>(2).unwrap();
            assert_eq!(multi.get_field::<str>(0), text);
            assert!(multi.get_field::<[u8]>(1).is_empty());
            assert_eq!(multi.get_field::<[RawBytesULE<2>]>(2), numbers);
        }
        bytes
    }

    #[test]
    fn fields_round_trip_in_every_format() {
        let numbers = [RawBytesULE([1, 0]), RawBytesULE([0xff, 0xff])];
        let bytes = round_trip::<Index8>("héllo", &numbers);
        assert_eq!(bytes[..2], [6, 6]);
        let bytes = round_trip::<Index16>("héllo", &numbers);
        assert_eq!(bytes[..4], [6, 0, 6, 0]);
        let bytes = round_trip::<Index32>("", &numbers);
        assert_eq!(bytes[..8], [0; 8]);
        round_trip::<Index8>("", &[]);
        // The last field may be as long as it likes; only starts are stored.
        assert_eq!(
            MultiFieldsULE::<3, Index8>::compute_encoded_len_for([200, 55, 1000]),
            2 + 1255
        );
    }

    #[test]
    fn a_field_that_fails_its_own_validation_is_an_error() {
        // Field 0 is invalid UTF-8; the index itself is fine.
        let bytes = [1, 0xff, b'o', b'k', b'!'];
        let multi = MultiFieldsULE::<2, Index8>::parse_bytes(&bytes).unwrap();
        // SAFETY: indexes below 2.
        unsafe {
            assert_eq!(
                multi.validate_field::<str>(0),
                Err(UleError::parse::<str>())
            );
            assert_eq!(multi.validate_field::<str>(1), Ok(()));
            assert_eq!(
                multi.validate_field::<[RawBytesULE<2>]>(1),
                Err(UleError::length::<RawBytesULE<2>>(3))
            );
        }
    }

    /// Malformed indexes of two and three fields, in the three formats:
    /// each must be rejected by the validator, and no view made.
    #[test]
    fn validation_rejects_every_malformed_index() {
        fn rejects<const N: usize, F: IndexFormat>(bytes: &[u8]) {
            assert_eq!(
                MultiFieldsULE::<N, F>::parse_bytes(bytes),
                Err(UleError::parse::<MultiFieldsULE<N, F>>()),
                "{bytes:?} as {N} fields in {}",
                F::NAME
            );
        }
        rejects::<2, Index8>(&[]); // no index at all
        rejects::<2, Index8>(&[1]); // start past the end of the (empty) data
        rejects::<3, Index8>(&[2, 1, b'a', b'b']); // starts out of order
        rejects::<3, Index8>(&[1, 3, b'a', b'b']); // second start past the end
        rejects::<3, Index8>(&[0]); // index cut short
        rejects::<2, Index16>(&[0]); // half a number
        rejects::<2, Index16>(&[3, 0, b'a', b'b']);
        rejects::<2, Index16>(&[0, 1, b'a']); // 256: past the end
        rejects::<3, Index32>(&[0, 0, 0, 0, 0, 0, 0]);
        rejects::<2, Index32>(&[0xff, 0xff, 0xff, 0xff, b'a']);
        rejects::<0, Index8>(&[1]); // no fields, but bytes
                                    // The boundaries themselves are fine: empty fields at either end.
        assert!(MultiFieldsULE::<3, Index8>::parse_bytes(&[0, 2, b'a', b'b']).is_ok());
        assert!(MultiFieldsULE::<1, Index8>::parse_bytes(&[]).is_ok());
        assert!(MultiFieldsULE::<0, Index8>::parse_bytes(&[]).is_ok());
    }

    #[test]
    #[should_panic(
        expected = "MultiFieldsULE: value 1 starts at byte 256, which does not fit the index format Index8"
    )]
    fn lengths_that_do_not_fit_the_format_panic() {
        MultiFieldsULE::<2, Index8>::compute_encoded_len_for([256, 0]);
    }

    #[test]
    #[should_panic(expected = "the output is not as long as the encoded fields")]
    fn a_wrong_output_length_panics() {
        MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized([1, 1], &mut [0; 4]);
    }

    #[test]
    #[should_panic(expected = "field 1 was laid out with another length than its value's")]
    fn a_value_of_another_length_panics() {
        let mut bytes = [0; 4];
        let multi =
            MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized([1, 2], &mut bytes);
        // SAFETY: the panic comes before anything is written.
        unsafe { multi.set_field_at::<str, str>(1, "abc") };
    }

    #[test]
    #[should_panic(expected = "index 2 out of range for 2 values")]
    fn a_field_index_out_of_range_panics() {
        let multi = MultiFieldsULE::<2, Index8>::parse_bytes(&[0]).unwrap();
        // SAFETY: none; this checks the panic that guards a broken promise.
        let _ = unsafe { multi.validate_field::<[u8]>(2) };
    }

    #[test]
    fn boxed_copies_keep_the_fields() {
        let bytes = [2, b'a', b'b', b'c'];
        let multi = MultiFieldsULE::<2, Index8>::parse_bytes(&bytes).unwrap();
        let boxed: Box<MultiFieldsULE<2, Index8>> = multi.to_boxed();
        assert_eq!(&*boxed, multi);
        assert_eq!(
            (boxed.field_bytes(0), boxed.field_bytes(1)),
            (&b"ab"[..], &b"c"[..])
        );
        assert_eq!(std::format!("{boxed:?}"), "[[97, 98], [99]]");
    }
}
