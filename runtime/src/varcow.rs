//! [`VarKestCow`]: a borrowed or owned value of a variable-length type.

use crate::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE};
use alloc::boxed::Box;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

/// A value of the [`VarULE`] type `V`, either borrowed (zero-copy) or owned
/// in a box: the counterpart of `Cow` for types whose owned form is
/// `Box<V>`.
///
/// It dereferences to `V`; comparisons, hashing and formatting are `V`'s.
///
/// ```
/// use kestvec::VarKestCow;
///
/// let borrowed = VarKestCow::from_borrowed("kest");
/// let owned = VarKestCow::<str>::from_encodeable(&String::from("kest"));
/// assert!(borrowed.is_borrowed() && !owned.is_borrowed());
/// assert_eq!(borrowed, owned);
/// assert_eq!(&*owned, "kest");
/// assert_eq!(format!("{owned:?}"), r#""kest""#);
/// ```
pub enum VarKestCow<'a, V: VarULE + ?Sized> {
    /// A borrowed value.
    Borrowed(&'a V),
    /// An owned value.
    Owned(Box<V>),
}

impl<'a, V: VarULE + ?Sized> VarKestCow<'a, V> {
    /// Borrows a value.
    #[inline]
    pub fn from_borrowed(value: &'a V) -> Self {
        Self::Borrowed(value)
    }

    /// Takes ownership of a boxed value.
    #[inline]
    pub fn from_owned(value: Box<V>) -> Self {
        Self::Owned(value)
    }

    /// An owned value encoded from `value`.
    #[inline]
    pub fn from_encodeable<A: EncodeAsVarULE<V> + ?Sized>(value: &A) -> Self {
        Self::Owned(encode_varule_to_box(value))
    }

    /// Whether the value is borrowed.
    #[inline]
    pub fn is_borrowed(&self) -> bool {
        matches!(self, Self::Borrowed(_))
    }

    /// The value, owned: copied into a box if it was borrowed.
    pub fn into_owned(self) -> Box<V> {
        match self {
            Self::Borrowed(value) => value.to_boxed(),
            Self::Owned(value) => value,
        }
    }
}

impl<V: VarULE + ?Sized> Deref for VarKestCow<'_, V> {
    type Target = V;

    #[inline]
    fn deref(&self) -> &V {
        match self {
            Self::Borrowed(value) => value,
            Self::Owned(value) => value,
        }
    }
}

impl<V: VarULE + ?Sized> Clone for VarKestCow<'_, V> {
    /// A borrowed value stays borrowed; an owned one is copied.
    fn clone(&self) -> Self {
        match self {
            Self::Borrowed(value) => Self::Borrowed(value),
            Self::Owned(value) => Self::Owned(value.to_boxed()),
        }
    }
}

impl<'a, V: VarULE + ?Sized> From<&'a V> for VarKestCow<'a, V> {
    fn from(value: &'a V) -> Self {
        Self::Borrowed(value)
    }
}

impl<V: VarULE + ?Sized> From<Box<V>> for VarKestCow<'_, V> {
    fn from(value: Box<V>) -> Self {
        Self::Owned(value)
    }
}

// SAFETY: forwards to the identity encoding of the value it holds.
unsafe impl<V: VarULE + ?Sized> EncodeAsVarULE<V> for VarKestCow<'_, V> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[(**self).as_bytes()])
    }

    fn encode_var_ule_len(&self) -> usize {
        (**self).as_bytes().len()
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice((**self).as_bytes());
    }
}

impl<V: VarULE + ?Sized + PartialEq> PartialEq for VarKestCow<'_, V> {
    fn eq(&self, other: &Self) -> bool {
        **self == **other
    }
}

impl<V: VarULE + ?Sized + Eq> Eq for VarKestCow<'_, V> {}

impl<V: VarULE + ?Sized + PartialOrd> PartialOrd for VarKestCow<'_, V> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        (**self).partial_cmp(&**other)
    }
}

impl<V: VarULE + ?Sized + Ord> Ord for VarKestCow<'_, V> {
    fn cmp(&self, other: &Self) -> Ordering {
        (**self).cmp(&**other)
    }
}

impl<V: VarULE + ?Sized + Hash> Hash for VarKestCow<'_, V> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        (**self).hash(state);
    }
}

impl<V: VarULE + ?Sized + fmt::Debug> fmt::Debug for VarKestCow<'_, V> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Debug::fmt(&**self, f)
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn owned_copies_and_borrowed_views_agree() {
        let bytes = [1_u8, 2, 3];
        let borrowed = VarKestCow::<[u8]>::from(&bytes[..]);
        assert_eq!(borrowed.as_ptr(), bytes.as_ptr());
        assert!(borrowed.clone().is_borrowed());
        let owned = borrowed.clone().into_owned();
        assert_ne!(owned.as_ptr(), bytes.as_ptr());
        let owned = VarKestCow::from(owned);
        let copy = owned.clone();
        assert!(!copy.is_borrowed());
        assert_ne!(copy.as_ptr(), owned.as_ptr());
        assert_eq!((&copy, &owned), (&borrowed, &borrowed));
        assert!(VarKestCow::from_borrowed(&[1_u8, 2][..]) < owned);
        let encoded: Box<[u8]> = encode_varule_to_box(&copy);
        assert_eq!(*encoded, bytes);
    }
}
