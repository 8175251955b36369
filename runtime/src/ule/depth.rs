//! [`Depth`]: how deeply nested the value being validated is, so that the
//! validation of a recursive type ends with an error, never with a stack
//! overflow.

use super::UleError;

/// How many values enclose the one being validated.
///
/// A recursive type such as
///
/// ```text
/// #[make_varule(NodeULE)]
/// struct Node<'a> { tag: u8, children: VarKestVec<'a, NodeULE> }
/// ```
///
/// is validated by validators calling each other, once per level of
/// nesting, and the bytes decide how many levels there are: five bytes a
/// level make a few hundred kilobytes enough to exhaust any thread's stack.
/// So every value that holds other variable-length values (a
/// [`VarKestSlice`](crate::VarKestSlice), a struct of `#[derive(VarULE)]` or
/// `#[make_varule]`) validates them with
/// [`VarULE::validate_bytes_at`](super::VarULE::validate_bytes_at) one level
/// deeper, and bytes nesting more than [`Depth::LIMIT`] levels are rejected
/// with [`TooDeep`](super::UleErrorKind::TooDeep). The stack a validation needs is then bounded
/// whatever the bytes, in `std` and `no_std` builds alike.
///
/// ```
/// use kestvec::ule::{Depth, UleError};
///
/// let mut depth = Depth::TOP;
/// for _ in 0..Depth::LIMIT {
///     depth = depth.enter::<str>().unwrap();
/// }
/// assert_eq!(depth.enter::<str>(), Err(UleError::too_deep::<str>()));
/// ```
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
pub struct Depth {
    levels: u32,
}

impl Depth {
    /// The depth of a value validated on its own, inside no other value.
    pub const TOP: Depth = Depth { levels: 0 };

    /// The most levels of nesting below a value validated on its own.
    ///
    /// Each level takes a few stack frames; with this limit, validating the
    /// deepest accepted value of a recursive `#[make_varule]` type fits in a
    /// thread stack of 256 KiB in an unoptimised build.
    pub const LIMIT: u32 = 128;

    /// The depth of the parts of a value of type `T` that lies at this
    /// depth.
    ///
    /// # Errors
    ///
    /// [`UleError::too_deep`] of `T` when this depth is already
    /// [`LIMIT`](Self::LIMIT).
    #[inline]
    pub fn enter<T: ?Sized>(self) -> Result<Depth, UleError> {
        if self.levels >= Self::LIMIT {
            Err(UleError::too_deep::<T>())
        } else {
            Ok(Depth {
                levels: self.levels + 1,
            })
        }
    }

    /// How many values enclose the one at this depth.
    #[inline]
    pub fn levels(self) -> u32 {
        self.levels
    }
}
