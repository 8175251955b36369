//! [`KestSlice`]: a borrowed run of values stored in their unaligned form.

use crate::ule::{AsULE, UleError, VarULE, ULE};
use core::cmp::Ordering;
use core::fmt;

/// A slice of `T` values stored as their [`AsULE::ULE`] forms: `[T::ULE]`
/// under a type that reads elements back as `T`.
///
/// It is a dynamically sized type with the layout of `[T::ULE]` (it is
/// `#[repr(transparent)]` over it), so it can be read in place from
/// validated bytes at any address, and it is [`VarULE`], so it can stand as
/// the last field of a `#[derive(VarULE)]` struct.
///
/// ```
/// use kestvec::ule::VarULE;
/// use kestvec::KestSlice;
///
/// let slice = KestSlice::<u16>::parse_bytes(&[1, 0, 0x34, 0x12]).unwrap();
/// assert_eq!(slice.len(), 2);
/// assert_eq!(slice.get(1), Some(0x1234));
/// assert_eq!(slice.iter().collect::<Vec<u16>>(), [1, 0x1234]);
/// assert!(KestSlice::<u16>::parse_bytes(&[1, 0, 2]).is_err());
/// ```
///
/// The bytes are the values' forms back to back, and nothing else: a form of
/// no bytes would leave no trace of how many values there are, so a
/// `KestSlice` (or [`KestVec`](crate::KestVec)) of zero-sized forms is a
/// compile error, raised where its code is instantiated:
///
/// ```compile_fail,E0080
/// use kestvec::KestVec;
///
/// let units: KestVec<[u8; 0]> = [[], [], []].into_iter().collect();
/// # drop(units);
/// ```
#[repr(transparent)]
pub struct KestSlice<T: AsULE>([T::ULE]);

impl<T: AsULE> KestSlice<T> {
    /// Evaluated by every constructor of `KestSlice` and `KestVec`: the
    /// bytes of zero-sized forms could not record how many values there are.
    pub(crate) const HOLDS_BYTES: () = assert!(
        core::mem::size_of::<T::ULE>() != 0,
        "KestVec and KestSlice cannot hold zero-sized values: their bytes could not record how \
         many values there are; store a type whose values hold data"
    );

    /// Views a slice of unaligned forms as a `KestSlice`, without copying.
    #[inline]
    pub fn from_ule_slice(slice: &[T::ULE]) -> &Self {
        let () = Self::HOLDS_BYTES;
        // SAFETY: `KestSlice<T>` is `#[repr(transparent)]` over
        // `[T::ULE]`, so the two have the same layout and the same
        // metadata (the element count), which the pointer cast keeps. The
        // result borrows `slice`.
        unsafe { &*(slice as *const [T::ULE] as *const Self) }
    }

    /// The unaligned forms, in order.
    #[inline]
    pub fn as_ule_slice(&self) -> &[T::ULE] {
        &self.0
    }

    /// The number of values.
    #[inline]
    pub fn len(&self) -> usize {
        self.0.len()
    }

    /// Whether there are no values.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.0.is_empty()
    }

    /// The value at `index`, or `None` past the end.
    #[inline]
    pub fn get(&self, index: usize) -> Option<T> {
        self.0.get(index).copied().map(T::from_unaligned)
    }

    /// The first value, if any.
    #[inline]
    pub fn first(&self) -> Option<T> {
        self.get(0)
    }

    /// The last value, if any.
    #[inline]
    pub fn last(&self) -> Option<T> {
        self.0.last().copied().map(T::from_unaligned)
    }

    /// The values, in order.
    #[inline]
    pub fn iter(&self) -> impl DoubleEndedIterator<Item = T> + ExactSizeIterator + '_ {
        self.0.iter().copied().map(T::from_unaligned)
    }
}

// SAFETY: `KestSlice<T>` is transparent over `[T::ULE]`, whose `VarULE`
// implementation (alignment 1, metadata the element count, no padding)
// carries over. The validator is the slice's, and the view is made by a
// pointer cast that keeps the address and the metadata, so it covers the
// same bytes as the slice view.
#[diagnostic::do_not_recommend]
unsafe impl<T: AsULE + 'static> VarULE for KestSlice<T> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let () = Self::HOLDS_BYTES;
        <T::ULE as ULE>::validate_bytes(bytes)
    }

    /// The element type's [`ULE::parse_bytes`], which locates the first
    /// invalid value.
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <T::ULE as ULE>::parse_bytes(bytes).map(Self::from_ule_slice)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller passes bytes that `validate_bytes`, that is
        // the element type's validator, accepted.
        Self::from_ule_slice(unsafe { <T::ULE as ULE>::slice_from_bytes_unchecked(bytes) })
    }
}

/// Equality of the stored forms, which is byte equality.
impl<T: AsULE> PartialEq for KestSlice<T> {
    fn eq(&self, other: &Self) -> bool {
        T::ULE::slice_as_bytes(&self.0) == T::ULE::slice_as_bytes(&other.0)
    }
}

impl<T: AsULE> Eq for KestSlice<T> {}

/// Lexicographic order of the values, as for `[T]`.
impl<T: AsULE + PartialOrd> PartialOrd for KestSlice<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: AsULE + Ord> Ord for KestSlice<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

/// Shows the values, as a list.
impl<T: AsULE + fmt::Debug> fmt::Debug for KestSlice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::ule::RawBytesULE;
    use std::format;
    use std::vec::Vec;

    #[test]
    fn reads_values_in_place() {
        let bytes = [0xee, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0];
        let slice = KestSlice::<i32>::parse_bytes(&bytes[1..]).unwrap();
        assert!(core::ptr::addr_eq(slice, bytes[1..].as_ptr()));
        assert_eq!(core::mem::size_of_val(slice), 8);
        assert_eq!(
            (slice.len(), slice.first(), slice.last()),
            (2, Some(-1), Some(2))
        );
        assert_eq!(slice.get(2), None);
        assert_eq!(slice.iter().rev().collect::<Vec<_>>(), [2, -1]);
        assert_eq!(slice.as_bytes(), &bytes[1..]);
        assert_eq!(
            slice.as_ule_slice(),
            [RawBytesULE([0xff; 4]), RawBytesULE([2, 0, 0, 0])]
        );
        assert_eq!(format!("{slice:?}"), "[-1, 2]");
        let boxed = slice.to_boxed();
        assert_eq!((boxed.len(), &*boxed), (2, slice));
    }

    #[test]
    fn rejects_partial_and_invalid_elements() {
        assert_eq!(
            KestSlice::<u32>::parse_bytes(&[0; 5]),
            Err(UleError::length::<RawBytesULE<4>>(5))
        );
        assert_eq!(
            KestSlice::<char>::parse_bytes(&[0x00, 0xd8, 0x00]),
            Err(UleError::parse::<crate::ule::CharULE>())
        );
        let empty = KestSlice::<char>::parse_bytes(&[]).unwrap();
        assert!(empty.is_empty() && empty.first().is_none());
    }

    #[test]
    fn equality_is_of_the_stored_values() {
        let a = KestSlice::<u16>::from_ule_slice(&[RawBytesULE([1, 0])]);
        let b = KestSlice::<u16>::parse_bytes(&[1, 0]).unwrap();
        let c = KestSlice::<u16>::parse_bytes(&[1, 0, 1, 0]).unwrap();
        assert_eq!(a, b);
        assert_ne!(b, c);
    }
}
