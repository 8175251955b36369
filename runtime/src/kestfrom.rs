//! [`KestFrom`]: building a value that borrows from a byte form.

use crate::ule::{AsULE, VarULE};
use crate::vecs::IndexFormat;
use crate::{KestSlice, KestVec, VarKestCow, VarKestSlice, VarKestVec};
use alloc::borrow::{Cow, ToOwned};

/// Builds `Self` from a reference to `C`, borrowing from it where it can.
///
/// `#[make_varule]` implements `KestFrom<'a, Companion>` for the user's
/// struct `Foo<'a>`: each field is built with this trait from its part of
/// the companion, so the string, slice and vector fields borrow the
/// companion's bytes instead of copying them. The implementations here are
/// those field kinds: references and `Cow`s of `str` and slices,
/// [`KestVec`] from [`KestSlice`], [`VarKestVec`] from [`VarKestSlice`] and
/// [`VarKestCow`] from its value type.
///
/// ```
/// use kestvec::KestFrom;
/// use std::borrow::Cow;
///
/// let text = String::from("kestvec");
/// let cow = <Cow<'_, str> as KestFrom<str>>::kest_from(&text);
/// assert!(matches!(cow, Cow::Borrowed("kestvec")));
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be built by borrowing from `{C}`: it does not implement `KestFrom<'_, {C}>`",
    label = "no `KestFrom` conversion from `{C}`",
    note = "`#[make_varule]` implements `KestFrom` for a struct with a lifetime whose variable-length fields all borrow: `&'a str`, `Cow<'a, str>`, `KestVec<'a, T>`, `VarKestVec<'a, str>`; a `String`, `Vec<T>` or `Box<T>` field owns its data",
    note = "the byte form's `Ord`, `Debug` and `Serialize` go through it: leave them out with `#[kestvec::skip_derive(Ord)]` and without `#[kestvec::derive(Debug)]` or `#[kestvec::derive(Serialize)]`, or make the field borrow"
)]
pub trait KestFrom<'a, C: ?Sized> {
    /// Builds a value from `other`.
    fn kest_from(other: &'a C) -> Self;
}

#[diagnostic::do_not_recommend]
impl<'a, T: ?Sized> KestFrom<'a, T> for &'a T {
    #[inline]
    fn kest_from(other: &'a T) -> Self {
        other
    }
}

#[diagnostic::do_not_recommend]
impl<'a, T: ?Sized + ToOwned> KestFrom<'a, T> for Cow<'a, T> {
    #[inline]
    fn kest_from(other: &'a T) -> Self {
        Cow::Borrowed(other)
    }
}

#[diagnostic::do_not_recommend]
impl<'a, T: AsULE> KestFrom<'a, KestSlice<T>> for KestVec<'a, T> {
    #[inline]
    fn kest_from(other: &'a KestSlice<T>) -> Self {
        KestVec::from_slice(other)
    }
}

#[diagnostic::do_not_recommend]
impl<'a, T: VarULE + ?Sized, F: IndexFormat> KestFrom<'a, VarKestSlice<T, F>>
    for VarKestVec<'a, T, F>
{
    #[inline]
    fn kest_from(other: &'a VarKestSlice<T, F>) -> Self {
        VarKestVec::from_slice(other)
    }
}

#[diagnostic::do_not_recommend]
impl<'a, V: VarULE + ?Sized> KestFrom<'a, V> for VarKestCow<'a, V> {
    #[inline]
    fn kest_from(other: &'a V) -> Self {
        VarKestCow::Borrowed(other)
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::ule::RawBytesULE;

    /// Every field kind borrows: the result points into the source.
    #[test]
    fn conversions_borrow_their_source() {
        let text = "kest";
        let r: &str = KestFrom::kest_from(text);
        let c: Cow<'_, str> = KestFrom::kest_from(text);
        let v: VarKestCow<'_, str> = KestFrom::kest_from(text);
        assert!(matches!(c, Cow::Borrowed(_)) && v.is_borrowed());
        for p in [r.as_ptr(), c.as_ptr(), v.as_ptr()] {
            assert_eq!(p, text.as_ptr());
        }

        let numbers = [RawBytesULE([1, 0]), RawBytesULE([2, 0])];
        let s: &[RawBytesULE<2>] = KestFrom::kest_from(&numbers[..]);
        let c: Cow<'_, [RawBytesULE<2>]> = KestFrom::kest_from(&numbers[..]);
        assert_eq!(
            (s.as_ptr(), c.as_ptr()),
            (numbers.as_ptr(), numbers.as_ptr())
        );

        let slice = KestSlice::<u16>::from_ule_slice(&numbers);
        let kv: KestVec<'_, u16> = KestFrom::kest_from(slice);
        assert!(kv.is_borrowed());
        assert_eq!(kv.to_vec(), [1, 2]);

        let owned = VarKestVec::<str>::from_elements(&["a", "b"]);
        let vv: VarKestVec<'_, str> = KestFrom::kest_from(&*owned);
        assert!(vv.is_borrowed());
        assert_eq!(vv.as_bytes().as_ptr(), owned.as_bytes().as_ptr());
    }
}
