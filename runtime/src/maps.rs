//! The glue between a value type and the containers that store it as bytes.

/// Names, for a value type, the containers that hold its values as bytes.
///
/// `#[make_ule]` and `#[make_varule]` implement it for the user's type, so
/// generic code (a map keyed or valued by such types) can find the storage
/// for a type from the type alone:
///
/// - `Container`: the owned-or-borrowed sequence of values (`KestVec<'a, T>`
///   for a fixed-size type);
/// - `Slice`: the borrowed, dynamically sized view of such a sequence
///   (`KestSlice<T>`);
/// - `GetType`: what a lookup hands back by reference, the byte form of one
///   value (the companion type);
/// - `OwnedType`: the value a lookup can be turned into (the type itself,
///   or a box of the companion for a variable-length type).
///
/// ```
/// use kestvec::maps::KestMapKV;
/// use kestvec::ule::{AsULE, RawBytesULE};
/// use kestvec::{KestSlice, KestVec};
///
/// #[derive(Copy, Clone, Debug, PartialEq)]
/// struct Meters(u32);
///
/// impl AsULE for Meters {
///     type ULE = RawBytesULE<4>;
///     fn to_unaligned(self) -> Self::ULE {
///         self.0.to_unaligned()
///     }
///     fn from_unaligned(unaligned: Self::ULE) -> Self {
///         Meters(u32::from_unaligned(unaligned))
///     }
/// }
///
/// impl<'a> KestMapKV<'a> for Meters {
///     type Container = KestVec<'a, Meters>;
///     type Slice = KestSlice<Meters>;
///     type GetType = RawBytesULE<4>;
///     type OwnedType = Meters;
/// }
///
/// // Generic code reaches the container through the trait.
/// fn store<'a, T>(values: &[T]) -> <T as KestMapKV<'a>>::Container
/// where
///     T: KestMapKV<'a, Container = KestVec<'a, T>> + AsULE,
/// {
///     KestVec::from_elements(values)
/// }
///
/// let stored = store(&[Meters(3), Meters(70_000)]);
/// assert_eq!(stored.get(1), Some(Meters(70_000)));
/// ```
pub trait KestMapKV<'a> {
    /// The sequence that stores values of this type.
    type Container;
    /// The borrowed view of such a sequence.
    type Slice: ?Sized;
    /// The stored form of one value, handed out by reference.
    type GetType: ?Sized;
    /// The value a stored form converts back into.
    type OwnedType;
}
