//! [`VarKestSlice`] and [`VarKestVec`]: sequences of variable-length values
//! stored in one run of bytes.

use crate::ule::{
    encode_varule_to_box, try_encode_varule_to_box, Depth, EncodeAsVarULE, UleError, VarULE,
};
use crate::vecs::{self, EncodeError, Index32, IndexFormat};
use alloc::boxed::Box;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::marker::PhantomData;
use core::ops::Deref;

/// A sequence of `T` values (each a [`VarULE`] type such as `str`, `[u8]` or
/// a `#[make_varule]` companion) stored in one run of bytes, behind an index
/// of format `F`.
///
/// The bytes of an empty sequence are empty. Otherwise they are the number
/// of values as one number of `F`'s width (at least 1), followed by the
/// values laid out as described in [`vecs`](crate::vecs): the starts of
/// values 1 to `count - 1`, then the values' bytes. Validation checks the
/// count, the index and every value with `T`'s own validator.
///
/// It is a dynamically sized type over bytes (alignment 1, its metadata is
/// its byte length), and [`VarULE`] itself, so sequences nest.
///
/// ```
/// use kestvec::ule::{encode_varule_to_box, VarULE};
/// use kestvec::vecs::Index8;
/// use kestvec::VarKestSlice;
///
/// let words: Box<VarKestSlice<str, Index8>> = encode_varule_to_box(&["kest", "", "vec"][..]);
/// assert_eq!(words.as_bytes(), b"\x03\x04\x04kestvec");
/// assert_eq!(words.iter().collect::<Vec<_>>(), ["kest", "", "vec"]);
///
/// let parsed = VarKestSlice::<str, Index8>::parse_bytes(words.as_bytes()).unwrap();
/// assert_eq!(parsed.get(2), Some("vec"));
/// assert!(VarKestSlice::<str, Index8>::parse_bytes(b"\x01\xff").is_err());
/// ```
#[repr(transparent)]
pub struct VarKestSlice<T: VarULE + ?Sized, F: IndexFormat = Index32> {
    format: PhantomData<F>,
    values: PhantomData<T>,
    bytes: [u8],
}

impl<T: VarULE + ?Sized, F: IndexFormat> VarKestSlice<T, F> {
    /// The empty sequence.
    #[inline]
    pub fn empty() -> &'static Self {
        // SAFETY: no bytes are the bytes of the empty sequence, which
        // `validate_bytes` accepts.
        unsafe { <Self as VarULE>::from_bytes_unchecked(&[]) }
    }

    /// Validates `bytes` (index and every value) and views them as a
    /// sequence, without copying.
    ///
    /// # Errors
    ///
    /// [`UleError::parse`] of this type for a bad count or index, else the
    /// error of the first invalid value, with its index and byte offset
    /// ([`UleError::location`]).
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    /// The number of values.
    ///
    /// # Panics
    ///
    /// Never: the count was checked when the sequence was validated or
    /// written.
    #[inline]
    pub fn len(&self) -> usize {
        if self.bytes.is_empty() {
            0
        } else {
            vecs::read_number::<F>(&self.bytes, 0).expect("count was validated")
        }
    }

    /// Whether there are no values.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// The value at `index`, or `None` past the end.
    #[inline]
    pub fn get(&self, index: usize) -> Option<&T> {
        let count = self.len();
        if index >= count {
            return None;
        }
        let (index_bytes, data) = self.bytes[F::WIDTH..].split_at(vecs::index_len::<F>(count)?);
        let range = vecs::value_range::<F>(index_bytes, data.len(), count, index);
        // SAFETY: a `VarKestSlice` is made only from bytes that its
        // validator accepted, or written by an `EncodeAsVarULE`
        // implementation promising the same, and nothing mutates it: every
        // value's bytes are valid bytes of `T`.
        Some(unsafe { T::from_bytes_unchecked(&data[range]) })
    }

    /// The values, in order.
    ///
    /// # Panics
    ///
    /// Never: every index below [`len`](Self::len) holds a value.
    #[inline]
    pub fn iter(&self) -> impl ExactSizeIterator<Item = &T> + DoubleEndedIterator + '_ {
        (0..self.len()).map(move |i| self.get(i).expect("index below the length"))
    }
}

/// Gives the bytes of each value of the sequence `bytes` to `visit`, in
/// order; none for the empty sequence or a bad count or index.
fn for_each_value<'b, F: IndexFormat>(bytes: &'b [u8], mut visit: impl FnMut(&'b [u8])) {
    if bytes.is_empty() {
        return;
    }
    if let Some((count, index, data)) = split_sequence::<F>(bytes) {
        for i in 0..count {
            visit(&data[vecs::value_range::<F>(index, data.len(), count, i)]);
        }
    }
}

/// The count, the index and the values' bytes of the sequence `bytes`, which
/// are not empty, or `None` for a bad count or index. No error is built
/// here: the callers build theirs once, outside their loops.
#[inline]
fn split_sequence<F: IndexFormat>(bytes: &[u8]) -> Option<(usize, &[u8], &[u8])> {
    let count = vecs::read_number::<F>(bytes, 0)?;
    if count == 0 {
        // The empty sequence has exactly one encoding: no bytes.
        return None;
    }
    let (index, data) = vecs::split_index::<F>(&bytes[F::WIDTH..], count)?;
    Some((count, index, data))
}

/// Validates `bytes` as a sequence of text: the index, then that each value
/// starts on a character boundary and that all the values' bytes are UTF-8.
/// Only the depth check and the results can fail, each once, outside the
/// loop over the values.
#[inline]
fn validate_texts<F: IndexFormat>(bytes: &[u8], depth: Depth) -> Result<(), UleError> {
    if bytes.is_empty() {
        return Ok(());
    }
    let Some((count, index, data)) = split_sequence::<F>(bytes) else {
        return Err(UleError::parse::<VarKestSlice<str, F>>());
    };
    // There is at least one value, which lies one level deeper.
    depth.enter::<VarKestSlice<str, F>>()?;
    // Every value starts on a character boundary exactly when every start
    // is one: the first value starts at 0, the others where the index says,
    // and an empty value shares its start with the next value that is not
    // empty, or with the end of the data.
    let mut starts_at_char = crate::ule::starts_at_char(data);
    for k in 0..count - 1 {
        starts_at_char &= vecs::read_number::<F>(index, k)
            .and_then(|start| data.get(start..))
            .is_some_and(crate::ule::starts_at_char);
    }
    if crate::ule::text_values_are_utf8(data, starts_at_char) {
        Ok(())
    } else {
        Err(locate_text::<F>(bytes, UleError::parse::<str>()))
    }
}

/// `err`, which `T`'s validator returned for `value`, a value of the
/// sequence `bytes` (whose index is valid): located at the first value with
/// those bytes, found by walking the index again, once validation failed.
#[cold]
#[inline(never)]
fn in_value_of<F: IndexFormat, T: ?Sized>(bytes: &[u8], value: &[u8], err: UleError) -> UleError {
    let mut next = 0;
    let mut found = None;
    for_each_value::<F>(bytes, |other| {
        if found.is_none() && core::ptr::eq(other, value) {
            found = Some(next);
        }
        next += 1;
    });
    let offset = value.as_ptr() as usize - bytes.as_ptr() as usize;
    found.map_or(err, |index| err.in_value::<T>(index, offset))
}

/// The first value of a sequence of text, whose index is valid, that is not
/// UTF-8 or does not start on a character boundary: where the check of all
/// the texts at once failed.
#[cold]
#[inline(never)]
fn locate_text<F: IndexFormat>(bytes: &[u8], err: UleError) -> UleError {
    let mut bad = None;
    for_each_value::<F>(bytes, |value| {
        if bad.is_none() && core::str::from_utf8(value).is_err() {
            bad = Some(value);
        }
    });
    bad.map_or(err, |value| in_value_of::<F, str>(bytes, value, err))
}

// SAFETY: `VarKestSlice` is transparent over `[u8]` (the markers are
// zero-sized with alignment 1): alignment 1, no padding, and its metadata is
// its byte length. The validator accepts exactly the byte slices that are a
// valid count, a valid index and valid `T` values, which are the valid
// sequences, and the view is a pointer cast that keeps address and length.
//
// Text values are checked together: the index as for any `T`, then that each
// value starts on a character boundary and that all the values' bytes are
// UTF-8, which holds exactly when each value is UTF-8 (see
// `text_values_are_utf8`), with the error `str`'s validator gives.
#[diagnostic::do_not_recommend]
unsafe impl<T: VarULE + ?Sized, F: IndexFormat> VarULE for VarKestSlice<T, F> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        Self::validate_bytes_at(bytes, Depth::TOP)
    }

    /// The values lie one level deeper than the sequence.
    fn validate_bytes_at(bytes: &[u8], depth: Depth) -> Result<(), UleError> {
        if crate::ule::is_str::<T>() {
            return validate_texts::<F>(bytes, depth);
        }
        if bytes.is_empty() {
            return Ok(());
        }
        let Some((count, index, data)) = split_sequence::<F>(bytes) else {
            return Err(UleError::parse::<Self>());
        };
        // There is at least one value, which lies one level deeper.
        let inner = depth.enter::<Self>()?;
        for i in 0..count {
            let value = &data[vecs::value_range::<F>(index, data.len(), count, i)];
            if let Err(err) = T::validate_bytes_at(value, inner) {
                return Err(in_value_of::<F, T>(bytes, value, err));
            }
        }
        Ok(())
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the layouts agree and the cast keeps the address and the
        // byte length; the caller passes bytes the validator accepted.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

/// Encodes a slice of values as the sequence of their `T` encodings.
// SAFETY: `encode_var_ule_write` writes the count and the index of the
// values' lengths (the layout `validate_bytes` checks), then each value
// through its own `EncodeAsVarULE<T>`, which promises valid `T` bytes of
// exactly the length the index gives it.
unsafe impl<T, A, F> EncodeAsVarULE<VarKestSlice<T, F>> for [A]
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: IndexFormat,
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let mut bytes =
            alloc::vec![0; EncodeAsVarULE::<VarKestSlice<T, F>>::encode_var_ule_len(self)];
        EncodeAsVarULE::<VarKestSlice<T, F>>::encode_var_ule_write(self, &mut bytes);
        cb(&[&bytes])
    }

    fn encode_var_ule_len(&self) -> usize {
        match EncodeAsVarULE::<VarKestSlice<T, F>>::try_encode_var_ule_len(self) {
            Ok(len) => len,
            Err(err) => vecs::encode_failed(err),
        }
    }

    fn try_encode_var_ule_len(&self) -> Result<usize, EncodeError> {
        if self.is_empty() {
            return Ok(0);
        }
        vecs::check_count::<F>(self.len(), "VarKestSlice")?;
        let values =
            vecs::try_encoded_len::<F>(self.iter().map(A::try_encode_var_ule_len), "VarKestSlice")?;
        // The count field: no more than the values' own lengths, so it
        // overflows only where they already did.
        vecs::try_encoded_len::<F>([Ok(F::WIDTH), Ok(values)].into_iter(), "VarKestSlice")
            .map(|total| total - F::WIDTH)
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        assert_eq!(
            dst.len(),
            EncodeAsVarULE::<VarKestSlice<T, F>>::encode_var_ule_len(self),
            "VarKestSlice: the destination is not as long as the encoded values"
        );
        if self.is_empty() {
            return;
        }
        let (count, rest) = dst.split_at_mut(F::WIDTH);
        vecs::write_number::<F>(count, 0, self.len(), "VarKestSlice: the count");
        let lengths: alloc::vec::Vec<usize> = self.iter().map(A::encode_var_ule_len).collect();
        let index_len = vecs::index_len::<F>(self.len()).expect("checked by encode_var_ule_len");
        let (index, data) = rest.split_at_mut(index_len);
        vecs::write_index::<F>(index, &lengths, "VarKestSlice");
        let mut data = data;
        for (value, len) in self.iter().zip(lengths) {
            let (head, tail) = data.split_at_mut(len);
            value.encode_var_ule_write(head);
            data = tail;
        }
    }
}

// SAFETY: forwards to the slice implementation above.
unsafe impl<T, A, F> EncodeAsVarULE<VarKestSlice<T, F>> for alloc::vec::Vec<A>
where
    T: VarULE + ?Sized,
    A: EncodeAsVarULE<T>,
    F: IndexFormat,
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        EncodeAsVarULE::<VarKestSlice<T, F>>::encode_var_ule_as_slices(&self[..], cb)
    }

    fn encode_var_ule_len(&self) -> usize {
        EncodeAsVarULE::<VarKestSlice<T, F>>::encode_var_ule_len(&self[..])
    }

    fn try_encode_var_ule_len(&self) -> Result<usize, EncodeError> {
        EncodeAsVarULE::<VarKestSlice<T, F>>::try_encode_var_ule_len(&self[..])
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        EncodeAsVarULE::<VarKestSlice<T, F>>::encode_var_ule_write(&self[..], dst)
    }
}

// SAFETY: forwards to the identity encoding of the sequence it holds.
unsafe impl<T: VarULE + ?Sized, F: IndexFormat> EncodeAsVarULE<VarKestSlice<T, F>>
    for VarKestVec<'_, T, F>
{
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }

    fn encode_var_ule_len(&self) -> usize {
        self.as_bytes().len()
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.as_bytes());
    }
}

impl<T: VarULE + ?Sized + PartialEq, F: IndexFormat> PartialEq for VarKestSlice<T, F> {
    fn eq(&self, other: &Self) -> bool {
        self.len() == other.len() && self.iter().zip(other.iter()).all(|(a, b)| a == b)
    }
}

impl<T: VarULE + ?Sized + Eq, F: IndexFormat> Eq for VarKestSlice<T, F> {}

/// Lexicographic order of the values, as for slices.
impl<T: VarULE + ?Sized + PartialOrd, F: IndexFormat> PartialOrd for VarKestSlice<T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + Ord, F: IndexFormat> Ord for VarKestSlice<T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

/// Hashes as a slice of the values does.
impl<T: VarULE + ?Sized + Hash, F: IndexFormat> Hash for VarKestSlice<T, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        state.write_usize(self.len());
        for value in self.iter() {
            value.hash(state);
        }
    }
}

/// Shows the values, as a list.
impl<T: VarULE + ?Sized + fmt::Debug, F: IndexFormat> fmt::Debug for VarKestSlice<T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// A sequence of variable-length `T` values, either borrowed from validated
/// bytes (zero-copy) or owned.
///
/// It dereferences to [`VarKestSlice<T, F>`], which reads the values in place.
///
/// ```
/// use kestvec::VarKestVec;
///
/// let owned = VarKestVec::<str>::from_elements(&["a", "bc"]);
/// assert!(!owned.is_borrowed());
///
/// let bytes = owned.as_bytes().to_vec();
/// let borrowed = VarKestVec::<str>::parse_bytes(&bytes).unwrap();
/// assert!(borrowed.is_borrowed());
/// assert_eq!(borrowed, owned);
/// assert_eq!(borrowed.get(1), Some("bc"));
/// ```
pub struct VarKestVec<'a, T: VarULE + ?Sized, F: IndexFormat = Index32> {
    inner: Inner<'a, T, F>,
}

enum Inner<'a, T: VarULE + ?Sized, F: IndexFormat> {
    Borrowed(&'a VarKestSlice<T, F>),
    Owned(Box<VarKestSlice<T, F>>),
}

impl<'a, T: VarULE + ?Sized, F: IndexFormat> VarKestVec<'a, T, F> {
    /// An empty sequence.
    #[inline]
    pub fn new() -> Self {
        Self::from_slice(VarKestSlice::empty())
    }

    /// Validates `bytes` and borrows them, without copying.
    ///
    /// # Errors
    ///
    /// As [`VarKestSlice::parse_bytes`].
    #[inline]
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarKestSlice::parse_bytes(bytes).map(Self::from_slice)
    }

    /// Borrows a validated sequence.
    #[inline]
    pub fn from_slice(slice: &'a VarKestSlice<T, F>) -> Self {
        Self {
            inner: Inner::Borrowed(slice),
        }
    }

    /// Takes ownership of a boxed sequence.
    #[inline]
    pub fn from_boxed_slice(slice: Box<VarKestSlice<T, F>>) -> Self {
        Self {
            inner: Inner::Owned(slice),
        }
    }

    /// An owned sequence of the values, each encoded as a `T`.
    ///
    /// # Panics
    ///
    /// If the values' lengths do not fit the format `F`, with a message
    /// naming the format that fits and the caller's location;
    /// [`try_from_elements`](Self::try_from_elements) returns that error
    /// instead.
    #[track_caller]
    pub fn from_elements<A: EncodeAsVarULE<T>>(values: &[A]) -> Self {
        Self::from_boxed_slice(encode_varule_to_box(values))
    }

    /// An owned sequence of the values, each encoded as a `T`, or the error
    /// naming the index format that the values (or a field of one) do not
    /// fit.
    ///
    /// ```
    /// use kestvec::vecs::{Index16, Index8};
    /// use kestvec::VarKestVec;
    ///
    /// let words = ["a".repeat(300), "b".to_owned()];
    /// let err = VarKestVec::<str, Index8>::try_from_elements(&words).unwrap_err();
    /// assert_eq!((err.format(), err.fitting_format()), ("Index8", Some("Index16")));
    /// let fits = VarKestVec::<str, Index16>::try_from_elements(&words).unwrap();
    /// assert_eq!(fits.get(1), Some("b"));
    /// ```
    ///
    /// # Errors
    ///
    /// The [`EncodeError`] of the first value, or field of one, whose offset
    /// does not fit its index format.
    pub fn try_from_elements<A: EncodeAsVarULE<T>>(values: &[A]) -> Result<Self, EncodeError> {
        try_encode_varule_to_box(values).map(Self::from_boxed_slice)
    }

    /// Whether the bytes are borrowed (not copied).
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.inner, Inner::Borrowed(_))
    }

    /// The sequence as a [`VarKestSlice`]; also reached through `Deref`.
    #[inline]
    pub fn as_slice(&self) -> &VarKestSlice<T, F> {
        match &self.inner {
            Inner::Borrowed(slice) => slice,
            Inner::Owned(boxed) => boxed,
        }
    }

    /// The stored bytes: what [`VarKestVec::parse_bytes`] reads back.
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        self.as_slice().as_bytes()
    }

    /// An owned copy that borrows nothing.
    pub fn into_owned(self) -> VarKestVec<'static, T, F> {
        VarKestVec::from_boxed_slice(match self.inner {
            Inner::Borrowed(slice) => slice.to_boxed(),
            Inner::Owned(boxed) => boxed,
        })
    }
}

impl<T: VarULE + ?Sized, F: IndexFormat> Deref for VarKestVec<'_, T, F> {
    type Target = VarKestSlice<T, F>;

    #[inline]
    fn deref(&self) -> &VarKestSlice<T, F> {
        self.as_slice()
    }
}

impl<T: VarULE + ?Sized, F: IndexFormat> Default for VarKestVec<'_, T, F> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: VarULE + ?Sized, F: IndexFormat> Clone for VarKestVec<'_, T, F> {
    fn clone(&self) -> Self {
        Self {
            inner: match &self.inner {
                Inner::Borrowed(slice) => Inner::Borrowed(slice),
                Inner::Owned(boxed) => Inner::Owned(boxed.to_boxed()),
            },
        }
    }
}

impl<'a, T: VarULE + ?Sized, F: IndexFormat> From<&'a VarKestSlice<T, F>> for VarKestVec<'a, T, F> {
    fn from(slice: &'a VarKestSlice<T, F>) -> Self {
        Self::from_slice(slice)
    }
}

impl<T: VarULE + ?Sized + PartialEq, F: IndexFormat> PartialEq for VarKestVec<'_, T, F> {
    fn eq(&self, other: &Self) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: VarULE + ?Sized + Eq, F: IndexFormat> Eq for VarKestVec<'_, T, F> {}

impl<T: VarULE + ?Sized + PartialOrd, F: IndexFormat> PartialOrd for VarKestVec<'_, T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: VarULE + ?Sized + Ord, F: IndexFormat> Ord for VarKestVec<'_, T, F> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<T: VarULE + ?Sized + Hash, F: IndexFormat> Hash for VarKestVec<'_, T, F> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state);
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: IndexFormat> fmt::Debug for VarKestVec<'_, T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(self.as_slice(), f)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::ule::RawBytesULE;
    use crate::vecs::{Index16, Index8};
    use std::format;
    use std::string::{String, ToString};
    use std::vec;
    use std::vec::Vec;

    #[test]
    fn values_round_trip_through_bytes_in_every_format() {
        fn check<F: IndexFormat>(words: &[&str]) {
            let owned = VarKestVec::<str, F>::from_elements(words);
            let count = if words.is_empty() { 0 } else { F::WIDTH };
            let index = words.len().saturating_sub(1) * F::WIDTH;
            assert_eq!(owned.as_bytes().len(), count + index + words.concat().len());
            let borrowed = VarKestVec::<str, F>::parse_bytes(owned.as_bytes()).unwrap();
            assert_eq!(borrowed.len(), words.len());
            assert_eq!(borrowed.iter().collect::<Vec<_>>(), words);
            assert_eq!(borrowed.iter().next_back(), words.last().copied());
            assert_eq!(borrowed.get(words.len()), None);
            assert_eq!(borrowed, owned);
        }
        for words in [&[][..], &[""], &["", ""], &["é", "", "kestvec", ""]] {
            check::<Index8>(words);
            check::<Index16>(words);
            check::<Index32>(words);
        }
        assert_eq!(
            VarKestVec::<str, Index16>::from_elements(&["ab", "c"]).as_bytes(),
            [2, 0, 2, 0, b'a', b'b', b'c']
        );
    }

    #[test]
    fn sequences_nest() {
        let inner_a = VarKestVec::<[u8], Index8>::from_elements(&[vec![1_u8], vec![]]);
        let inner_b = VarKestVec::<[u8], Index8>::new();
        let outer: Box<VarKestSlice<VarKestSlice<[u8], Index8>, Index8>> =
            encode_varule_to_box(&[inner_a.clone(), inner_b][..]);
        let parsed =
            VarKestSlice::<VarKestSlice<[u8], Index8>, Index8>::parse_bytes(outer.as_bytes())
                .unwrap();
        assert_eq!(parsed.get(0), Some(&*inner_a));
        assert!(parsed.get(1).unwrap().is_empty());
        assert_eq!(format!("{parsed:?}"), "[[[1], []], []]");
    }

    /// Malformed counts and indexes, and values that fail their own
    /// validation: all rejected, none panics.
    #[test]
    fn validation_rejects_malformed_sequences() {
        let own = UleError::parse::<VarKestSlice<str, Index8>>();
        let text = UleError::parse::<str>();
        let cases: &[(&[u8], UleError)] = &[
            (&[0], own),                    // a count of zero: the empty sequence has no bytes
            (&[0, b'x'], own),              // the same, with data
            (&[2], own),                    // index missing
            (&[2, 3, b'a', b'b'], own),     // start past the end
            (&[3, 2, 1, b'a', b'b'], own),  // starts out of order
            (&[0xff, 0, 0, 0], own),        // a count far beyond the bytes
            (&[1, 0xff], text),             // one value, invalid UTF-8
            (&[3, 1, 1, b'a', 0xc3], text), // a truncated character in the last value
        ];
        for &(bytes, expected) in cases {
            assert_eq!(
                VarKestSlice::<str, Index8>::parse_bytes(bytes),
                Err(expected),
                "{bytes:?}"
            );
        }
        // A value of the wrong length for its element type reports the
        // element's error.
        assert_eq!(
            VarKestSlice::<[RawBytesULE<2>], Index8>::parse_bytes(&[2, 2, 0, 0, 0]),
            Err(UleError::length::<RawBytesULE<2>>(1))
        );
        assert!(VarKestSlice::<str, Index32>::parse_bytes(&[1, 0, 0]).is_err());
        assert!(VarKestSlice::<str, Index32>::parse_bytes(&[])
            .unwrap()
            .is_empty());
    }

    /// The first bad value is named by its index and the byte at which it
    /// starts, in the outermost sequence parsed.
    #[test]
    fn errors_locate_the_first_bad_value() {
        let at = |err: UleError| err.location().map(|at| (at.within, at.value));
        // Texts, checked all at once: the bad one is found afterwards. The
        // values start at byte 4 (count and index of 8-bit numbers).
        let mut words = VarKestVec::<str, Index8>::from_elements(&["ab", "c", "dé", "f"])
            .as_bytes()
            .to_vec();
        let last = words.len() - 1;
        assert_eq!(words.len(), 11);
        words[last - 1] = b'x'; // the `é`, cut: the third text starts at byte 7
        let err = VarKestSlice::<str, Index8>::parse_bytes(&words).unwrap_err();
        assert_eq!(
            (err, at(err)),
            (UleError::parse::<str>(), Some(("str", Some((2, 7)))))
        );
        words[last - 1] = 0xa9;
        words[last] = 0xa9; // the last text starts with a continuation byte
        let err = VarKestSlice::<str, Index8>::parse_bytes(&words).unwrap_err();
        assert_eq!(at(err), Some(("str", Some((3, 10)))));
        // Values of values: the outer sequence's value is named.
        let inner =
            VarKestVec::<[RawBytesULE<2>], Index8>::from_elements(&[vec![RawBytesULE([1, 0])]]);
        let outer: Box<VarKestSlice<VarKestSlice<[RawBytesULE<2>], Index8>, Index8>> =
            encode_varule_to_box(&[inner.clone(), inner][..]);
        let mut bytes = outer.as_bytes().to_vec();
        assert_eq!(bytes, [2, 3, 1, 1, 0, 1, 1, 0]);
        bytes.pop(); // the second sequence's one value: 1 byte
        let err =
            VarKestSlice::<VarKestSlice<[RawBytesULE<2>], Index8>, Index8>::parse_bytes(&bytes)
                .unwrap_err();
        assert_eq!(err, UleError::length::<RawBytesULE<2>>(1));
        let name = core::any::type_name::<VarKestSlice<[RawBytesULE<2>], Index8>>();
        assert_eq!(at(err), Some((name, Some((1, 5)))));
        let start =
            format!("Could not parse bytes to type {name}: value 1, at byte 5, holds 1 bytes");
        assert!(err.to_string().starts_with(&start), "{err}");
        // The index itself is bad: no value to name.
        let err = VarKestSlice::<str, Index8>::parse_bytes(&[2, 9, b'a']).unwrap_err();
        assert_eq!(err.location(), None);
    }

    #[test]
    #[should_panic(expected = "VarKestSlice: value 1 starts at byte 256")]
    fn values_that_do_not_fit_the_format_panic() {
        let long = "x".repeat(256);
        VarKestVec::<str, Index8>::from_elements(&[long.as_str(), ""]);
    }

    #[test]
    #[should_panic(expected = "VarKestSlice: the count 256 does not fit the index format Index8")]
    fn a_count_that_does_not_fit_panics() {
        VarKestVec::<str, Index8>::from_elements(&[""; 256]);
    }

    /// A sequence validates its values one level deeper than itself, so
    /// the depth limit falls on the values: a sequence at the limit may be
    /// empty, but holds nothing.
    #[test]
    fn values_are_validated_one_level_deeper() {
        type Words = VarKestSlice<str>;
        let at =
            |levels: u32| (0..levels).fold(Depth::TOP, |depth, _| depth.enter::<str>().unwrap());
        let words = VarKestVec::<str>::from_elements(&["a"]);
        assert_eq!(
            Words::validate_bytes_at(words.as_bytes(), at(Depth::LIMIT)),
            Err(UleError::too_deep::<Words>())
        );
        assert_eq!(Words::validate_bytes_at(&[], at(Depth::LIMIT)), Ok(()));
        assert_eq!(
            Words::validate_bytes_at(words.as_bytes(), at(Depth::LIMIT - 1)),
            Ok(())
        );
        let nested: Box<VarKestSlice<Words>> = encode_varule_to_box(&vec![vec!["a"]]);
        assert_eq!(
            VarKestSlice::<Words>::validate_bytes_at(nested.as_bytes(), at(Depth::LIMIT - 1)),
            Err(UleError::too_deep::<Words>())
        );
        assert_eq!(
            VarKestSlice::<Words>::validate_bytes(nested.as_bytes()),
            Ok(())
        );
    }

    #[test]
    fn borrowed_and_owned_agree() {
        let owned = VarKestVec::<str>::from_elements(&[String::from("b"), String::from("a")]);
        let bytes = owned.as_bytes().to_vec();
        let borrowed = VarKestVec::<str>::parse_bytes(&bytes).unwrap();
        let copy = borrowed.clone();
        assert!(copy.is_borrowed());
        assert_eq!(copy.as_bytes().as_ptr(), bytes.as_ptr());
        let owned_copy = borrowed.clone().into_owned();
        assert!(!owned_copy.is_borrowed() && owned_copy == owned);
        assert!(VarKestVec::<str>::from_elements(&["a"]) < owned);
        assert_eq!(format!("{owned:?}"), r#"["b", "a"]"#);
        assert!(VarKestVec::<str>::default().is_empty());
        assert_eq!(VarKestVec::from(&*borrowed), owned);
    }
}
