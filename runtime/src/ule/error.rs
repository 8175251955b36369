//! The error returned when bytes are not a valid sequence of values.

use core::fmt;

/// Why a byte slice was rejected by a validator.
///
/// It records what was wrong ([`kind`](Self::kind)) and the name of the type
/// that was being read, as given by `core::any::type_name`
/// ([`type_name`](Self::type_name)), so that a message says which layer of
/// a nested value failed.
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
///
/// The `parse_bytes` functions also say where the bad bytes are
/// ([`location`](Self::location)): the first bad value of a sequence, with
/// its index and the byte at which it starts, and the variable-length field
/// of a `#[make_varule]` companion that holds them. The message then names
/// the type of that value, and the type that rejected the bytes after it:
///
/// ```
/// use kestvec::ule::{CharULE, ULE};
///
/// let mut bytes = [b'a', 0, 0].repeat(1000);
/// bytes[517 * 3 + 2] = 0x11; // past U+10FFFF
/// let err = CharULE::parse_bytes(&bytes).unwrap_err();
/// assert_eq!(err.location().and_then(|at| at.value), Some((517, 1551)));
/// assert_eq!(
///     err.to_string(),
///     "Could not parse bytes to type kestvec::ule::CharULE: value 517, at byte 1551, is invalid"
/// );
/// ```
///
/// Errors compare by their kind, the type that rejected the bytes and the
/// length, not by where the bytes were found. The error is small (it is what
/// every validator returns, at every level of nesting): the type names are
/// kept as the functions that give them.
#[derive(Clone, Copy)]
pub struct UleError {
    ty: fn() -> &'static str,
    within: Option<fn() -> &'static str>,
    /// The rejected length, for [`UleErrorKind::InvalidLength`].
    len: usize,
    /// The offset of the bad value.
    offset: usize,
    /// The index of the bad value, `NO_VALUE` for none (a sequence's count
    /// is at most a 32-bit number; a slice of more values is not located).
    index: u32,
    kind: UleErrorKind,
    /// The bad field, `NO_FIELD` for none, `INDEX_FIELD` for the index, and
    /// how many there are (a companion of more is not located).
    field: u8,
    count: u8,
}

const NO_VALUE: u32 = u32::MAX;
const NO_FIELD: u8 = u8::MAX;
const INDEX_FIELD: u8 = u8::MAX - 1;

/// What a validator found wrong.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub enum UleErrorKind {
    /// The slice length is not a whole number of values of the type.
    InvalidLength,
    /// The bytes have a fitting length but are not a valid value.
    ParseError,
    /// The bytes nest values deeper than [`Depth::LIMIT`](super::Depth::LIMIT)
    /// levels, which validation refuses so as to bound the stack it uses.
    TooDeep,
}

/// Where, in the bytes given to a `parse_bytes` function, a validator found
/// them bad ([`UleError::location`]).
///
/// Validators themselves report only what was wrong; the `parse_bytes`
/// functions of [`ULE`](super::ULE), [`VarULE`](super::VarULE) and the
/// containers find where, on the way out of a validation that failed, so a
/// validation that succeeds costs nothing more.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub struct Location {
    /// The type of the value that holds the bad bytes: the element type of
    /// the sequence when [`value`](Self::value) is set, else the type
    /// parsed.
    pub within: &'static str,
    /// The index of the first bad value of a sequence, and the offset in
    /// bytes at which it starts.
    pub value: Option<(usize, usize)>,
    /// The variable-length field of that value (a `#[make_varule]` companion
    /// with several) that holds the bad bytes.
    pub field: Option<VarField>,
}

/// The part of a companion's variable-length fields that holds bad bytes.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub enum VarField {
    /// The field at `index` (from 0, in the order of the struct's
    /// variable-length fields) of `count`.
    Nth {
        /// The field's position among the variable-length fields, from 0.
        index: usize,
        /// How many variable-length fields the companion has.
        count: usize,
    },
    /// The index that says where each field starts.
    Index,
}

impl UleError {
    /// Out of line and cold: validators build their errors on paths that
    /// valid bytes never take, and the code that builds one stays out of
    /// their loops.
    #[cold]
    #[inline(never)]
    fn new<T: ?Sized>(kind: UleErrorKind, len: usize) -> Self {
        Self {
            ty: core::any::type_name::<T>,
            within: None,
            len,
            index: NO_VALUE,
            offset: 0,
            kind,
            field: NO_FIELD,
            count: 0,
        }
    }

    /// The error for a slice of `len` bytes that is not a whole number of
    /// values of `T`.
    ///
    /// `T` may be unsized, so that validators of dynamically sized types can
    /// name themselves.
    #[inline]
    pub fn length<T: ?Sized>(len: usize) -> Self {
        Self::new::<T>(UleErrorKind::InvalidLength, len)
    }

    /// The error for bytes that are not a valid value of `T`.
    ///
    /// `T` may be unsized, so that validators of dynamically sized types can
    /// name themselves.
    #[inline]
    pub fn parse<T: ?Sized>() -> Self {
        Self::new::<T>(UleErrorKind::ParseError, 0)
    }

    /// The error for bytes of `T` whose parts lie deeper than
    /// [`Depth::LIMIT`](super::Depth::LIMIT) levels.
    #[inline]
    pub fn too_deep<T: ?Sized>() -> Self {
        Self::new::<T>(UleErrorKind::TooDeep, 0)
    }

    /// What was wrong.
    pub fn kind(&self) -> UleErrorKind {
        self.kind
    }

    /// The name of the type that rejected the bytes.
    pub fn type_name(&self) -> &'static str {
        (self.ty)()
    }

    /// The length of the rejected slice, in bytes, for an
    /// [`UleErrorKind::InvalidLength`].
    pub fn rejected_len(&self) -> Option<usize> {
        (self.kind == UleErrorKind::InvalidLength).then_some(self.len)
    }

    /// Where the bad bytes are, when a `parse_bytes` function found it.
    pub fn location(&self) -> Option<Location> {
        let within = self.within?;
        let value = (self.index != NO_VALUE).then_some((self.index as usize, self.offset));
        let field = match self.field {
            NO_FIELD => None,
            INDEX_FIELD => Some(VarField::Index),
            index => Some(VarField::Nth {
                index: usize::from(index),
                count: usize::from(self.count),
            }),
        };
        (value.is_some() || field.is_some()).then_some(Location {
            within: within(),
            value,
            field,
        })
    }

    /// The error, found in value `index` of a sequence of `T`, which starts
    /// at byte `offset`. A value found inside the value, in a nested
    /// sequence, gives way to this one, and so does the field of that value.
    #[cold]
    #[must_use]
    pub(crate) fn in_value<T: ?Sized>(mut self, index: usize, offset: usize) -> Self {
        if self.index != NO_VALUE {
            self.field = NO_FIELD;
        }
        self.within = Some(core::any::type_name::<T>);
        self.index = u32::try_from(index).unwrap_or(NO_VALUE);
        self.offset = offset;
        self
    }

    /// The error, found in the variable-length fields of a companion: in
    /// `field`. What was found inside the field gives way to it.
    #[cold]
    #[must_use]
    pub(crate) fn in_field(mut self, field: VarField) -> Self {
        (self.field, self.count) = match field {
            VarField::Nth { index, count } => match (u8::try_from(index), u8::try_from(count)) {
                (Ok(index), Ok(count)) if index < INDEX_FIELD => (index, count),
                _ => (NO_FIELD, 0),
            },
            VarField::Index => (INDEX_FIELD, 0),
        };
        self.within = None;
        self.index = NO_VALUE;
        self
    }

    /// The error, returned by the `parse_bytes` of `T`: the type the
    /// location is given in, unless a sequence already gave its element's.
    #[cold]
    #[must_use]
    pub(crate) fn parsing<T: ?Sized>(mut self) -> Self {
        if self.index == NO_VALUE {
            self.within = Some(core::any::type_name::<T>);
        }
        self
    }
}

/// The kind, the type that rejected the bytes and the length; not where
/// they were found, which depends on the function that parsed them.
impl PartialEq for UleError {
    fn eq(&self, other: &Self) -> bool {
        self.kind == other.kind
            && self.rejected_len() == other.rejected_len()
            && self.type_name() == other.type_name()
    }
}

impl Eq for UleError {}

impl fmt::Debug for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let mut out = f.debug_struct("UleError");
        out.field("kind", &self.kind).field("ty", &self.type_name());
        if let Some(len) = self.rejected_len() {
            out.field("len", &len);
        }
        if let Some(at) = self.location() {
            out.field("at", &at);
        }
        out.finish()
    }
}

/// `1st`, `2nd`, `3rd`, `4th`, … for a position counted from 1.
fn ordinal(f: &mut fmt::Formatter<'_>, n: usize) -> fmt::Result {
    let suffix = match (n % 10, n % 100) {
        (_, 11..=13) => "th",
        (1, _) => "st",
        (2, _) => "nd",
        (3, _) => "rd",
        _ => "th",
    };
    write!(f, "{n}{suffix}")
}

impl fmt::Display for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let ty = self.type_name();
        let limit = super::Depth::LIMIT;
        let Some(at) = self.location() else {
            return match self.kind {
                UleErrorKind::InvalidLength => {
                    write!(f, "Invalid length {} for slice of type {ty}", self.len)
                }
                UleErrorKind::ParseError => write!(f, "Could not parse bytes to type {ty}"),
                UleErrorKind::TooDeep => {
                    write!(
                        f,
                        "Bytes of type {ty} nest values more than {limit} levels deep"
                    )
                }
            };
        };
        write!(f, "Could not parse bytes to type {}:", at.within)?;
        if let Some((index, offset)) = at.value {
            write!(f, " value {index}, at byte {offset},")?;
        }
        match at.field {
            Some(VarField::Nth { index, count }) => {
                f.write_str(" in the ")?;
                ordinal(f, index + 1)?;
                write!(f, " of its {count} variable-length fields,")?;
            }
            Some(VarField::Index) => {
                return f.write_str(" the index of its variable-length fields is invalid");
            }
            None => {}
        }
        match self.kind {
            UleErrorKind::ParseError if ty == at.within => f.write_str(" is invalid"),
            UleErrorKind::ParseError => write!(f, " holds an invalid {ty}"),
            UleErrorKind::InvalidLength => {
                write!(f, " holds {} bytes, no whole number of {ty}", self.len)
            }
            UleErrorKind::TooDeep => write!(
                f,
                " holds bytes of type {ty} that nest values more than {limit} levels deep"
            ),
        }
    }
}

impl core::error::Error for UleError {}

#[cfg(test)]
mod tests {
    use super::{Location, UleError, VarField};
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

    /// The located message: the value's type first, then the value, the
    /// field and what rejected the bytes; the start of the message is the
    /// unlocated one's.
    #[test]
    fn located_messages_name_the_value_the_field_and_the_cause() {
        let nth = |index, count| VarField::Nth { index, count };
        let cases: [(UleError, &str); 7] = [
            (
                UleError::parse::<bool>().in_value::<Record>(517, 3102),
                "Could not parse bytes to type kestvec::ule::error::tests::Record: value 517, at \
                 byte 3102, holds an invalid bool",
            ),
            (
                UleError::parse::<str>().in_value::<str>(2, 9),
                "Could not parse bytes to type str: value 2, at byte 9, is invalid",
            ),
            (
                UleError::parse::<str>()
                    .in_field(nth(0, 2))
                    .parsing::<Record>(),
                "Could not parse bytes to type kestvec::ule::error::tests::Record: in the 1st of \
                 its 2 variable-length fields, holds an invalid str",
            ),
            // A value found inside a field gives way to the field, and the
            // field to the value of the sequence that holds it.
            (
                UleError::length::<[u16]>(3)
                    .in_value::<[u16]>(4, 40)
                    .in_field(nth(11, 12))
                    .in_value::<Record>(1, 8)
                    .parsing::<[Record]>(),
                "Could not parse bytes to type kestvec::ule::error::tests::Record: value 1, at \
                 byte 8, in the 12th of its 12 variable-length fields, holds 3 bytes, no whole \
                 number of [u16]",
            ),
            (
                UleError::parse::<u8>()
                    .in_field(nth(2, 3))
                    .in_value::<Record>(1, 8)
                    .in_value::<[u8]>(0, 1),
                "Could not parse bytes to type [u8]: value 0, at byte 1, holds an invalid u8",
            ),
            (
                UleError::parse::<[u8]>()
                    .in_field(VarField::Index)
                    .parsing::<Record>(),
                "Could not parse bytes to type kestvec::ule::error::tests::Record: the index of \
                 its variable-length fields is invalid",
            ),
            (
                UleError::too_deep::<str>().in_value::<Record>(0, 0),
                "Could not parse bytes to type kestvec::ule::error::tests::Record: value 0, at \
                 byte 0, holds bytes of type str that nest values more than 128 levels deep",
            ),
        ];
        for (err, message) in cases {
            assert_eq!(err.to_string(), message);
        }
        // Parsed whole and found bad without a place: the plain message.
        let err = UleError::parse::<str>().parsing::<str>();
        assert_eq!(
            (err.location(), err.to_string().as_str()),
            (None, "Could not parse bytes to type str")
        );
        let err = UleError::parse::<u8>().in_value::<Record>(3, 9);
        assert_eq!(
            err.location(),
            Some(Location {
                within: core::any::type_name::<Record>(),
                value: Some((3, 9)),
                field: None
            })
        );
        // Equal to the error without a place.
        assert_eq!(err, UleError::parse::<u8>());
        let ordinals = [
            (2, "2nd"),
            (3, "3rd"),
            (11, "11th"),
            (21, "21st"),
            (112, "112th"),
        ];
        for (n, ordinal) in ordinals {
            let err = UleError::parse::<u8>()
                .in_field(nth(n - 1, 200))
                .parsing::<Record>();
            assert!(
                err.to_string()
                    .contains(&std::format!(" {ordinal} of its 200 ")),
                "{err}"
            );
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
