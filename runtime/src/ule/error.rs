//! The error returned when bytes are not a valid sequence of values.

use core::fmt;

/// Why a byte slice was rejected by a validator.
///
/// Each variant records the name of the type that was being read, as given
/// by `core::any::type_name`, so that a message says which layer of a nested
/// value failed.
///
/// ```
/// use kestvec::ule::{CharULE, ULE, UleError};
///
/// let err = CharULE::parse_bytes(&[0x00, 0xd8, 0x00]).unwrap_err();
/// assert_eq!(err, UleError::parse::<CharULE>());
/// assert_eq!(
///     err.to_string(),
///     "Could not parse bytes to type kestvec::ule::CharULE"
/// );
/// ```
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub enum UleError {
    /// The slice length is not a whole number of values of the type.
    InvalidLength {
        /// The name of the type being read.
        ty: &'static str,
        /// The length of the rejected slice, in bytes.
        len: usize,
    },
    /// The bytes have a fitting length but are not a valid value.
    ParseError {
        /// The name of the type being read.
        ty: &'static str,
    },
    /// The bytes nest values deeper than [`Depth::LIMIT`](super::Depth::LIMIT)
    /// levels, which validation refuses so as to bound the stack it uses.
    TooDeep {
        /// The name of the type whose parts lay too deep.
        ty: &'static str,
    },
}

impl UleError {
    /// The error for a slice of `len` bytes that is not a whole number of
    /// values of `T`.
    ///
    /// `T` may be unsized, so that validators of dynamically sized types can
    /// name themselves.
    #[inline]
    pub fn length<T: ?Sized>(len: usize) -> Self {
        Self::InvalidLength {
            ty: core::any::type_name::<T>(),
            len,
        }
    }

    /// The error for bytes that are not a valid value of `T`.
    ///
    /// `T` may be unsized, so that validators of dynamically sized types can
    /// name themselves.
    #[inline]
    pub fn parse<T: ?Sized>() -> Self {
        Self::ParseError {
            ty: core::any::type_name::<T>(),
        }
    }
}

impl UleError {
    /// The error for bytes of `T` whose parts lie deeper than
    /// [`Depth::LIMIT`](super::Depth::LIMIT) levels.
    #[inline]
    pub fn too_deep<T: ?Sized>() -> Self {
        Self::TooDeep {
            ty: core::any::type_name::<T>(),
        }
    }
}

impl fmt::Display for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match *self {
            Self::InvalidLength { ty, len } => {
                write!(f, "Invalid length {len} for slice of type {ty}")
            }
            Self::ParseError { ty } => write!(f, "Could not parse bytes to type {ty}"),
            Self::TooDeep { ty } => write!(
                f,
                "Bytes of type {ty} nest values more than {} levels deep",
                super::Depth::LIMIT
            ),
        }
    }
}

impl core::error::Error for UleError {}

#[cfg(test)]
mod tests {
    use super::UleError;
    use std::string::ToString;

    struct Record;

    #[test]
    fn messages_name_the_type_and_the_length() {
        let cases: [(UleError, &str); 5] = [
            (
                UleError::length::<Record>(7),
                "Invalid length 7 for slice of type kestvec::ule::error::tests::Record",
            ),
            (
                UleError::parse::<Record>(),
                "Could not parse bytes to type kestvec::ule::error::tests::Record",
            ),
            // Unsized types are accepted, as dynamically sized validators need.
            (
                UleError::length::<[u16]>(3),
                "Invalid length 3 for slice of type [u16]",
            ),
            (
                UleError::parse::<str>(),
                "Could not parse bytes to type str",
            ),
            (
                UleError::too_deep::<[u8]>(),
                "Bytes of type [u8] nest values more than 128 levels deep",
            ),
        ];
        for (err, message) in cases {
            assert_eq!(err.to_string(), message);
        }
    }

    #[test]
    fn errors_compare_by_kind_type_and_length() {
        assert_eq!(UleError::length::<u8>(3), UleError::length::<u8>(3));
        assert_ne!(UleError::length::<u8>(3), UleError::length::<u8>(4));
        assert_ne!(UleError::length::<u8>(3), UleError::length::<i8>(3));
        assert_ne!(UleError::parse::<u8>(), UleError::parse::<i8>());
        assert_ne!(UleError::parse::<u8>(), UleError::length::<u8>(0));
    }

    #[test]
    fn is_a_standard_error() {
        let err: &dyn core::error::Error = &UleError::parse::<bool>();
        assert_eq!(err.to_string(), "Could not parse bytes to type bool");
        assert!(err.source().is_none());
    }
}
