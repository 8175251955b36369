//! [`KestVec`]: a borrowed or owned sequence of values stored in their
//! unaligned form.

use crate::ule::{AsULE, UleError, ULE};
use crate::KestSlice;
use alloc::borrow::Cow;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::ops::Deref;

/// A sequence of `T` values stored as their [`AsULE::ULE`] forms, either
/// borrowed from validated bytes (zero-copy) or owned.
///
/// It dereferences to [`KestSlice<T>`], which reads the values back by value.
/// A borrowed `KestVec` becomes owned the first time it is changed.
///
/// ```
/// use kestvec::KestVec;
///
/// // Borrowed: the bytes are validated once and read in place.
/// let bytes = [1, 0, 0x34, 0x12];
/// let borrowed = KestVec::<u16>::parse_bytes(&bytes).unwrap();
/// assert!(borrowed.is_borrowed());
/// assert_eq!(borrowed.iter().collect::<Vec<_>>(), [1, 0x1234]);
///
/// // Owned: built from values, and grown.
/// let mut owned = KestVec::from_elements(&[1u16]);
/// owned.push(0x1234);
/// assert_eq!(owned, borrowed);
/// assert_eq!(owned.as_bytes(), bytes);
/// ```
pub struct KestVec<'a, T: AsULE> {
    data: Cow<'a, [T::ULE]>,
}

impl<'a, T: AsULE> KestVec<'a, T> {
    /// An empty, owned sequence.
    #[inline]
    pub fn new() -> Self {
        let () = KestSlice::<T>::HOLDS_BYTES;
        Self {
            data: Cow::Owned(Vec::new()),
        }
    }

    /// Validates `bytes` as a whole number of `T::ULE` values and borrows
    /// them, without copying.
    ///
    /// # Errors
    ///
    /// As [`ULE::parse_bytes`] of `T::ULE`: a length that is no whole
    /// number of values, or the first invalid value, with its index and
    /// byte offset ([`UleError::location`]).
    #[inline]
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        Ok(Self::from_ule_slice(T::ULE::parse_bytes(bytes)?))
    }

    /// Borrows a slice of unaligned forms.
    #[inline]
    pub fn from_ule_slice(slice: &'a [T::ULE]) -> Self {
        let () = KestSlice::<T>::HOLDS_BYTES;
        Self {
            data: Cow::Borrowed(slice),
        }
    }

    /// Borrows the forms of a [`KestSlice`], as
    /// [`VarKestVec::from_slice`](crate::VarKestVec::from_slice) borrows a
    /// [`VarKestSlice`](crate::VarKestSlice).
    #[inline]
    pub fn from_slice(slice: &'a KestSlice<T>) -> Self {
        Self::from_ule_slice(slice.as_ule_slice())
    }

    /// The former name of [`from_slice`](Self::from_slice).
    #[deprecated(note = "renamed `from_slice`, as on `VarKestVec`")]
    #[inline]
    pub fn from_kest_slice(slice: &'a KestSlice<T>) -> Self {
        Self::from_slice(slice)
    }

    /// Takes ownership of a vector of unaligned forms.
    #[inline]
    pub fn from_ule_vec(vec: Vec<T::ULE>) -> Self {
        let () = KestSlice::<T>::HOLDS_BYTES;
        Self {
            data: Cow::Owned(vec),
        }
    }

    /// An owned sequence holding the forms of `values`, as
    /// [`VarKestVec::from_elements`](crate::VarKestVec::from_elements)
    /// encodes its values.
    ///
    /// It cannot fail, so there is no `try_` form: a fixed-size value always
    /// has room, where a variable-length one may not fit an index format.
    pub fn from_elements(values: &[T]) -> Self {
        values.iter().copied().collect()
    }

    /// The former name of [`from_elements`](Self::from_elements).
    #[deprecated(note = "renamed `from_elements`, as on `VarKestVec`")]
    pub fn from_values(values: &[T]) -> Self {
        Self::from_elements(values)
    }

    /// Whether the forms are borrowed (not yet copied).
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self.data, Cow::Borrowed(_))
    }

    /// The sequence as a [`KestSlice`]; also reached through `Deref`.
    #[inline]
    pub fn as_slice(&self) -> &KestSlice<T> {
        KestSlice::from_ule_slice(&self.data)
    }

    /// The former name of [`as_slice`](Self::as_slice).
    #[deprecated(note = "renamed `as_slice`, as on `VarKestVec`")]
    #[inline]
    pub fn as_kest_slice(&self) -> &KestSlice<T> {
        self.as_slice()
    }

    /// The stored bytes: what [`KestVec::parse_bytes`] reads back.
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        T::ULE::slice_as_bytes(&self.data)
    }

    /// Appends a value, copying borrowed forms first.
    #[inline]
    pub fn push(&mut self, value: T) {
        self.data.to_mut().push(value.to_unaligned());
    }

    /// Replaces the value at `index`, copying borrowed forms first. Returns
    /// the old value, or `None` (changing nothing) past the end.
    pub fn replace(&mut self, index: usize, value: T) -> Option<T> {
        if index >= self.len() {
            return None;
        }
        let slot = &mut self.data.to_mut()[index];
        Some(T::from_unaligned(core::mem::replace(
            slot,
            value.to_unaligned(),
        )))
    }

    /// The values, copied into a vector.
    pub fn to_vec(&self) -> Vec<T> {
        self.iter().collect()
    }

    /// An owned copy that borrows nothing.
    pub fn into_owned(self) -> KestVec<'static, T> {
        KestVec {
            data: Cow::Owned(self.data.into_owned()),
        }
    }

    /// The stored forms, owned.
    pub fn into_ule_vec(self) -> Vec<T::ULE> {
        self.data.into_owned()
    }
}

impl<T: AsULE> Deref for KestVec<'_, T> {
    type Target = KestSlice<T>;

    #[inline]
    fn deref(&self) -> &KestSlice<T> {
        self.as_slice()
    }
}

impl<T: AsULE> Default for KestVec<'_, T> {
    fn default() -> Self {
        Self::new()
    }
}

impl<T: AsULE> Clone for KestVec<'_, T> {
    fn clone(&self) -> Self {
        Self {
            data: self.data.clone(),
        }
    }
}

impl<T: AsULE> FromIterator<T> for KestVec<'_, T> {
    fn from_iter<I: IntoIterator<Item = T>>(iter: I) -> Self {
        Self::from_ule_vec(iter.into_iter().map(T::to_unaligned).collect())
    }
}

impl<T: AsULE> Extend<T> for KestVec<'_, T> {
    fn extend<I: IntoIterator<Item = T>>(&mut self, iter: I) {
        self.data
            .to_mut()
            .extend(iter.into_iter().map(T::to_unaligned));
    }
}

impl<'a, T: AsULE> From<&'a KestSlice<T>> for KestVec<'a, T> {
    fn from(slice: &'a KestSlice<T>) -> Self {
        Self::from_slice(slice)
    }
}

impl<T: AsULE> From<&[T]> for KestVec<'_, T> {
    fn from(values: &[T]) -> Self {
        Self::from_elements(values)
    }
}

/// Equality of the stored forms (byte equality), whether borrowed or owned.
impl<T: AsULE> PartialEq for KestVec<'_, T> {
    fn eq(&self, other: &Self) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: AsULE> Eq for KestVec<'_, T> {}

impl<T: AsULE> PartialEq<KestSlice<T>> for KestVec<'_, T> {
    fn eq(&self, other: &KestSlice<T>) -> bool {
        self.as_slice() == other
    }
}

/// Lexicographic order of the values, as for slices of `T`.
impl<T: AsULE + PartialOrd> PartialOrd for KestVec<'_, T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: AsULE + Ord> Ord for KestVec<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

/// Shows the values, as a list.
impl<T: AsULE + fmt::Debug> fmt::Debug for KestVec<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(self.as_slice(), f)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::ule::{CharULE, RawBytesULE, VarULE};
    use std::format;
    use std::vec;

    #[test]
    fn borrows_validated_bytes_in_place() {
        let bytes = [0xee, b'k', 0, 0, 0xac, 0x20, 0];
        let chars = KestVec::<char>::parse_bytes(&bytes[1..]).unwrap();
        assert!(chars.is_borrowed());
        assert_eq!(chars.as_bytes().as_ptr(), bytes[1..].as_ptr());
        assert_eq!(chars.to_vec(), ['k', '€']);
        assert_eq!(format!("{chars:?}"), "['k', '€']");
        assert_eq!(
            KestVec::<char>::parse_bytes(&[0, 0xd8, 0]),
            Err(UleError::parse::<CharULE>())
        );
        assert_eq!(
            KestVec::<u32>::parse_bytes(&[0; 6]),
            Err(UleError::length::<RawBytesULE<4>>(6))
        );
    }

    #[test]
    fn changes_copy_borrowed_forms_and_leave_the_source_alone() {
        let bytes = [1, 0, 2, 0];
        let source = KestVec::<u16>::parse_bytes(&bytes).unwrap();
        let mut changed = source.clone();
        assert!(changed.is_borrowed());
        assert_eq!(changed.replace(1, 7), Some(2));
        assert_eq!(changed.replace(2, 9), None);
        changed.push(3);
        changed.extend([4, 5]);
        assert!(!changed.is_borrowed());
        assert_eq!(changed.to_vec(), [1, 7, 3, 4, 5]);
        assert_eq!(source.to_vec(), [1, 2]);
        assert_eq!(bytes, [1, 0, 2, 0]);
    }

    #[test]
    fn owned_and_borrowed_compare_by_their_bytes() {
        let owned: KestVec<'static, i16> = vec![-1, 2].into_iter().collect();
        let bytes = owned.as_bytes().to_vec();
        let borrowed = KestVec::<i16>::parse_bytes(&bytes).unwrap();
        assert_eq!(owned, borrowed);
        assert_eq!(borrowed.clone().into_owned(), owned);
        assert_eq!(KestVec::from(&*borrowed), owned);
        assert_eq!(
            owned,
            *<KestSlice<i16> as VarULE>::parse_bytes(&bytes).unwrap()
        );
        assert_ne!(owned, KestVec::from_elements(&[-1]));
        assert!(KestVec::<i16>::default().is_empty());
    }

    /// Ordered as slices of the values are, which is not the order of the
    /// little-endian bytes.
    #[test]
    fn orders_by_the_values() {
        let of = KestVec::<u16>::from_elements;
        assert!(of(&[0xff]) < of(&[0x100]));
        assert!(of(&[1]) < of(&[1, 0]));
        let signed = KestVec::<i16>::from_elements;
        assert!(signed(&[-1]) < signed(&[0]));
        let floats = KestVec::<f32>::from_elements(&[f32::NAN]);
        assert_eq!(floats.partial_cmp(&floats), None);
        assert!(of(&[0xff]).as_slice() < of(&[0x100]).as_slice());
    }

    #[test]
    #[allow(deprecated)]
    fn the_former_names_still_work() {
        let values = KestVec::<u16>::from_values(&[3, 4]);
        assert_eq!(KestVec::from_kest_slice(values.as_kest_slice()), values);
    }
}
