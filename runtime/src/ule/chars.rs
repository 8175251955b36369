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
// in `0xD8..=0xDF`. `L` values fill `3 * L` bytes, a *period*: three groups
// of `L` bytes in which each lane always holds the same byte of a value
// (byte `j` of a period is byte `j % 3` of its value). So the bytes are read
// `L` at a time and checked lane by lane by two running reductions per
// group, which the compiler turns into one vector instruction each per
// group, plus three for the key: `L` is 16 on the baseline path (SSE2 on
// x86-64: `pmaxub`, `pxor`, `psubb`, `por`, `pminub`) and 32 on the AVX2
// path (the same in `ymm` registers):
//
// - `high`, the largest byte seen in each lane, must stay at most `0x10` in
//   the top lanes;
// - `keys`, the smallest `(mid ^ 0xD8) | top.wrapping_neg()` seen in each
//   lane, must stay at least 8 in the lanes that pair a mid byte with the
//   top byte of its value: the key is below 8 exactly when `mid` is in
//   `0xD8..=0xDF` and `top` is 0, as the negation of a top byte from 1 to
//   0x10 is at least 0xF0 (a larger top byte is caught by `high`).
//
// A key pairs each byte of a group with the byte after it, so that its mid
// lanes are checked. On 16-byte vectors the bytes after a group are the
// group shifted by one byte (in the middle group, whose last lane is a mid
// byte, with the first byte of the last group shifted in). On 32-byte
// vectors (AVX2) a shift by one byte crosses the two halves of the register
// and costs more than a second load, one byte further on; in the last group
// that load would read the byte after the period, so there the key pairs
// each byte with the one before, one byte back, and its top lanes are
// checked. Either way every value has its mid byte in a group whose mid
// lanes are checked or its top byte in one whose top lanes are, and no load
// leaves the period.
//
// The other lanes of each reduction are computed too, as that costs
// nothing, and ignored. The validator branches once per block of periods;
// the values after the last whole period are checked one by one, still
// without a branch per value. Every invalid slice gives the same error, so
// where a block failed is not needed.

/// Bytes per group on the baseline path: the width of its vectors.
const LANES: usize = 16;
/// Bytes per group on the AVX2 path.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
const AVX2_LANES: usize = 32;
/// Periods checked together between two branches on the result.
const BLOCK_PERIODS: usize = 32;

/// Whether the periods of `bytes`, a whole number of periods of `3 * L`
/// bytes, are scalar values: the AVX2 path's 32 lanes, whose keys pair the
/// bytes of a group with those of a second load.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#[inline(always)]
fn periods_are_scalars<const L: usize>(bytes: &[u8]) -> bool {
    let mut high = [[0_u8; L]; 3];
    let mut keys = [[0xFF_u8; L]; 3];
    for period in bytes.chunks_exact(3 * L) {
        let mut groups = [[0_u8; L]; 3];
        for (group, bytes) in groups.iter_mut().zip(period.chunks_exact(L)) {
            group.copy_from_slice(bytes);
        }
        for group in 0..3 {
            let bytes = groups[group];
            // The mid and the top byte of the keys.
            let (mids, tops) = if group < 2 {
                (bytes, load::<L>(period, group * L + 1))
            } else {
                (load::<L>(period, group * L - 1), bytes)
            };
            for lane in 0..L {
                high[group][lane] = high[group][lane].max(bytes[lane]);
                keys[group][lane] =
                    keys[group][lane].min((mids[lane] ^ 0xD8) | tops[lane].wrapping_neg());
            }
        }
    }
    // Each lane against its bounds, with saturating subtractions that are
    // zero exactly within them, so that the check is a few vector
    // instructions too.
    let (high_max, key_min) = const { bounds::<L>() };
    let mut excess = [0_u8; L];
    for group in 0..3 {
        for lane in 0..L {
            excess[lane] |= high[group][lane].saturating_sub(high_max[group][lane])
                | key_min[group][lane].saturating_sub(keys[group][lane]);
        }
    }
    excess == [0; L]
}

/// The bounds of the reductions in each lane of a period of `3 * L` bytes:
/// the largest valid `high` (`0x10` in the top lanes, any byte elsewhere)
/// and the smallest valid key (8 in the lanes that pair a mid byte with
/// the top byte of its value, any key elsewhere).
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
const fn bounds<const L: usize>() -> ([[u8; L]; 3], [[u8; L]; 3]) {
    let mut high_max = [[0xFF_u8; L]; 3];
    let mut key_min = [[0_u8; L]; 3];
    let mut group = 0;
    while group < 3 {
        // A key that pairs each byte with the one after it matters at a mid
        // byte; one that pairs it with the one before, at a top byte.
        let key_byte = if group < 2 { 1 } else { 2 };
        let mut lane = 0;
        while lane < L {
            let byte = (group * L + lane) % 3;
            if byte == 2 {
                high_max[group][lane] = 0x10;
            }
            if byte == key_byte {
                key_min[group][lane] = 8;
            }
            lane += 1;
        }
        group += 1;
    }
    (high_max, key_min)
}

/// Whether the periods of `bytes`, a whole number of periods of 48 bytes,
/// are scalar values: the baseline's 16 lanes, whose keys pair each byte
/// with the next by shifting the group.
#[inline(always)]
fn periods_are_scalars_shifted(bytes: &[u8]) -> bool {
    let mut high = [[0_u8; LANES]; 3];
    let mut keys = [[0xFF_u8; LANES]; 3];
    for period in bytes.chunks_exact(3 * LANES) {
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

/// The `L` bytes of `period` from `start`.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#[inline(always)]
fn load<const L: usize>(period: &[u8], start: usize) -> [u8; L] {
    let mut lanes = [0_u8; L];
    lanes.copy_from_slice(&period[start..start + L]);
    lanes
}

/// Whether every value in `bytes`, a whole number of values, is a scalar
/// value; one value at a time, for short slices and the values after the
/// last period.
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

/// The body of the validator on periods of `$period` bytes, which the
/// function `$periods_are_scalars` checks: blocks of periods, then what is
/// left of the periods, then the values after the last period. A macro, so
/// that each path calls its check directly and the compiler lays it out in
/// the loop.
macro_rules! validate_in_blocks {
    ($bytes:expr, $period:expr, $periods_are_scalars:expr) => {{
        let bytes: &[u8] = $bytes;
        check_length::<CharULE>(bytes.len())?;
        let blocks = bytes.chunks_exact(BLOCK_PERIODS * $period);
        let rest = blocks.remainder();
        for block in blocks {
            if !$periods_are_scalars(block) {
                return Err(UleError::parse::<CharULE>());
            }
        }
        let (periods, values) = rest.split_at(rest.len() - rest.len() % $period);
        if $periods_are_scalars(periods) & values_are_scalars(values) {
            Ok(())
        } else {
            Err(UleError::parse::<CharULE>())
        }
    }};
}

/// The validator on the baseline path, for slices of more than a few
/// periods.
#[inline(always)]
pub(super) fn validate_chars(bytes: &[u8]) -> Result<(), UleError> {
    validate_in_blocks!(bytes, 3 * LANES, periods_are_scalars_shifted)
}

/// The validator on the AVX2 path.
///
/// # Safety
///
/// The processor must have AVX2.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#[target_feature(enable = "avx2")]
#[inline(never)]
pub(super) unsafe fn validate_chars_avx2(bytes: &[u8]) -> Result<(), UleError> {
    validate_in_blocks!(bytes, 3 * AVX2_LANES, periods_are_scalars::<AVX2_LANES>)
}

/// Slices shorter than this many bytes are checked one value at a time,
/// inline: two periods of the baseline. The check of a single `char` field
/// of a derived struct is then a few instructions, with no call.
const SHORT: usize = 6 * LANES;

// SAFETY: `CharULE` is a transparent wrapper of `[u8; 3]`: alignment 1 and
// no padding. The validator accepts a slice exactly when its length is a
// multiple of 3 and every 3-byte chunk is a scalar value, which are the
// valid `CharULE` values: a short slice value by value, a longer one on
// either path, where the periods, in blocks and then one block's worth or
// less, and the values after the last period are checked, and together
// they are the whole slice.
#[diagnostic::do_not_recommend]
unsafe impl ULE for CharULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if bytes.len() < SHORT {
            check_length::<Self>(bytes.len())?;
            return if values_are_scalars(bytes) {
                Ok(())
            } else {
                Err(UleError::parse::<Self>())
            };
        }
        #[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
        if super::simd::has_avx2() {
            // SAFETY: the processor has AVX2.
            return unsafe { validate_chars_avx2(bytes) };
        }
        validate_chars(bytes)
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
