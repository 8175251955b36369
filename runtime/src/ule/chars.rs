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

// How the validator checks many values without a branch per value.
//
// A 3-byte value `[low, mid, top]` is a scalar value exactly when
// `top <= 0x10` and it is not a surrogate, that is not `top == 0` with `mid`
// in `0xD8..=0xDF`. Sixteen values fill 48 bytes, a *period*: three groups
// of 16 bytes in which each lane always holds the same byte of a value
// (byte `j` of a period is byte `j % 3` of its value). So the bytes are read
// sixteen at a time and checked lane by lane by two running reductions per
// group, which the compiler turns into a few vector instructions each (on
// x86-64 without extra target features, SSE2: `pmaxub` for the first, a
// byte shift, `pxor`, `psubb`, `por` and `pminub` for the second):
//
// - `high`, the largest byte seen in each lane, must stay at most `0x10` in
//   the top lanes;
// - `keys`, the smallest `(byte ^ 0xD8) | next.wrapping_neg()` seen in each
//   lane, where `next` is the byte that follows, must stay at least 8 in the
//   mid lanes: for a mid byte the key is below 8 exactly when
//   `mid ^ 0xD8 < 8` (`mid` is in `0xD8..=0xDF`) and the top byte after it
//   is 0, as the negation of a top byte from 1 to 0x10 is at least 0xF0 (a
//   larger top byte is caught by `high`).
//
// The other lanes of each reduction are computed too, as that costs
// nothing, and ignored; so is the byte after the last lane of a period,
// which is a top byte. The validator branches once per block of periods;
// the values after the last whole period are checked one by one, still
// without a branch per value. Every invalid slice gives the same error, so
// where a block failed is not needed.

/// Bytes per group: the width of the vectors the reductions run on.
const LANES: usize = 16;
/// Bytes per period: `LANES` values of 3 bytes, three groups.
const PERIOD: usize = 3 * LANES;
/// Periods checked together between two branches on the result.
const BLOCK_PERIODS: usize = 32;

/// Whether the periods of `bytes`, a whole number of them, are scalar
/// values.
#[inline(always)]
fn periods_are_scalars(bytes: &[u8]) -> bool {
    let mut high = [[0_u8; LANES]; 3];
    let mut keys = [[0xFF_u8; LANES]; 3];
    for period in bytes.chunks_exact(PERIOD) {
        let mut groups = [[0_u8; LANES]; 3];
        for (group, bytes) in groups.iter_mut().zip(period.chunks_exact(LANES)) {
            group.copy_from_slice(bytes);
        }
        for group in 0..3 {
            let bytes = groups[group];
            // The byte after each lane. The last lane of the first and the
            // last group holds a low and a top byte, whose keys are ignored,
            // and only the middle group's needs the next group's first byte.
            let mut next = [0_u8; LANES];
            next[..LANES - 1].copy_from_slice(&bytes[1..]);
            if group == 1 {
                next[LANES - 1] = groups[2][0];
            }
            for lane in 0..LANES {
                high[group][lane] = high[group][lane].max(bytes[lane]);
                keys[group][lane] =
                    keys[group][lane].min((bytes[lane] ^ 0xD8) | next[lane].wrapping_neg());
            }
        }
    }
    let mut bad = false;
    for group in 0..3 {
        for lane in 0..LANES {
            let byte = (group * LANES + lane) % 3;
            bad |= (byte == 2) & (high[group][lane] > 0x10);
            bad |= (byte == 1) & (keys[group][lane] < 8);
        }
    }
    !bad
}

/// Whether every value in `bytes`, a whole number of values, is a scalar
/// value; one value at a time, for the values after the last period.
#[inline(always)]
fn values_are_scalars(bytes: &[u8]) -> bool {
    let mut bad = false;
    for value in bytes.chunks_exact(3) {
        let value = u32::from_le_bytes([value[0], value[1], value[2], 0]);
        // Surrogates map to the top of the range and values above
        // 0x10FFFF stay above it: one compare, as `char::from_u32` does.
        bad |= (value ^ 0xD800).wrapping_sub(0x800) >= 0x10_F800;
    }
    !bad
}

// SAFETY: `CharULE` is a transparent wrapper of `[u8; 3]`: alignment 1 and
// no padding. The validator accepts a slice exactly when its length is a
// multiple of 3 and every 3-byte chunk is a scalar value, which are the
// valid `CharULE` values: the periods, in blocks and then one block's worth
// or less, and the values after the last period are checked, and together
// they are the whole slice.
#[diagnostic::do_not_recommend]
unsafe impl ULE for CharULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_length::<Self>(bytes.len())?;
        let blocks = bytes.chunks_exact(BLOCK_PERIODS * PERIOD);
        let rest = blocks.remainder();
        for block in blocks {
            if !periods_are_scalars(block) {
                return Err(UleError::parse::<Self>());
            }
        }
        let (periods, values) = rest.split_at(rest.len() - rest.len() % PERIOD);
        if periods_are_scalars(periods) & values_are_scalars(values) {
            Ok(())
        } else {
            Err(UleError::parse::<Self>())
        }
    }
}

#[diagnostic::do_not_recommend]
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
