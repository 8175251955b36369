//! The unaligned form of `char`.
//!
//! A scalar value needs 21 bits, so three little-endian bytes hold any
//! `char`. The validator keeps the form honest: a `CharULE` read from bytes
//! always holds a Unicode scalar value, never a surrogate or a number above
//! `0x10FFFF`.

use super::{check_length, AsULE, CharULE, UleError, ULE};
use core::fmt;

impl CharULE {
    /// Stores a `char` as its scalar value, in three little-endian bytes.
    #[inline]
    pub const fn from_char(c: char) -> Self {
        let [b0, b1, b2, _] = (c as u32).to_le_bytes();
        Self([b0, b1, b2])
    }

    /// Reads the stored `char`.
    #[inline]
    pub const fn to_char(self) -> char {
        let [b0, b1, b2] = self.0;
        match char::from_u32(u32::from_le_bytes([b0, b1, b2, 0])) {
            Some(c) => c,
            // Every `CharULE` is built from a `char` or from validated
            // bytes, so the stored value is a scalar value.
            None => unreachable!(),
        }
    }
}

// SAFETY: `CharULE` is a transparent wrapper of `[u8; 3]`: alignment 1 and
// no padding. The validator accepts a slice exactly when its length is a
// multiple of 3 and every 3-byte chunk is a scalar value, which are the
// valid `CharULE` values.
unsafe impl ULE for CharULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_length::<Self>(bytes.len())?;
        for chunk in bytes.chunks_exact(3) {
            let value = u32::from_le_bytes([chunk[0], chunk[1], chunk[2], 0]);
            if char::from_u32(value).is_none() {
                return Err(UleError::parse::<Self>());
            }
        }
        Ok(())
    }
}

impl AsULE for char {
    type ULE = CharULE;

    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        CharULE::from_char(self)
    }

    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.to_char()
    }
}

impl From<char> for CharULE {
    #[inline]
    fn from(c: char) -> Self {
        Self::from_char(c)
    }
}

impl From<CharULE> for char {
    #[inline]
    fn from(c: CharULE) -> Self {
        c.to_char()
    }
}

impl fmt::Debug for CharULE {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("CharULE").field(&self.to_char()).finish()
    }
}

const _: () = assert!(core::mem::align_of::<CharULE>() == 1);
const _: () = assert!(core::mem::size_of::<CharULE>() == 3);

#[cfg(test)]
mod tests {
    use super::*;
    use std::format;

    fn le3(value: u32) -> [u8; 3] {
        let [b0, b1, b2, b3] = value.to_le_bytes();
        assert_eq!(b3, 0);
        [b0, b1, b2]
    }

    #[test]
    fn accepts_exactly_the_scalar_values() {
        // Boundaries of the valid ranges, then every surrogate and the
        // numbers above the last scalar value.
        let cases: &[(u32, bool)] = &[
            (0, true),
            (0x7f, true),
            (0xd7ff, true),
            (0xd800, false),
            (0xdbff, false),
            (0xdc00, false),
            (0xdfff, false),
            (0xe000, true),
            (0xfffd, true),
            (0x1_0000, true),
            (0x10_ffff, true),
            (0x11_0000, false),
            (0x80_0000, false),
            (0xff_ffff, false),
        ];
        for &(value, valid) in cases {
            // The value is checked alone and after a valid one, so a
            // validator looking only at the first chunk is caught.
            let mut bytes = [0_u8; 6];
            bytes[..3].copy_from_slice(&le3(u32::from('a')));
            bytes[3..].copy_from_slice(&le3(value));
            for input in [&bytes[3..], &bytes[..]] {
                let result = CharULE::parse_bytes(input);
                if valid {
                    let parsed = result.unwrap();
                    let last = parsed[parsed.len() - 1].to_char();
                    assert_eq!(u32::from(last), value);
                } else {
                    assert_eq!(result, Err(UleError::parse::<CharULE>()), "{value:#x}");
                }
            }
        }
        for value in 0xd800..=0xdfff {
            assert!(CharULE::validate_bytes(&le3(value)).is_err(), "{value:#x}");
        }
    }

    #[test]
    fn rejects_partial_values() {
        for len in [1, 2, 4, 5, 7] {
            assert_eq!(
                CharULE::parse_bytes(&[b'a'; 7][..len]),
                Err(UleError::length::<CharULE>(len))
            );
        }
        assert_eq!(CharULE::parse_bytes(&[]).map(<[_]>::len), Ok(0));
    }

    #[test]
    fn chars_round_trip_through_three_little_endian_bytes() {
        for c in ['\0', 'a', 'é', '€', '\u{d7ff}', '\u{e000}', '😀', char::MAX] {
            let stored = c.to_unaligned();
            assert_eq!(CharULE::slice_as_bytes(&[stored]), le3(u32::from(c)));
            assert_eq!(char::from_unaligned(stored), c);
            assert_eq!(char::from(CharULE::from(c)), c);
        }
    }

    #[test]
    fn debug_shows_the_char() {
        assert_eq!(format!("{:?}", CharULE::from_char('x')), "CharULE('x')");
    }
}
