//! Unaligned forms of the integers, floats and `bool`.
//!
//! `u8`, `i8` and `bool` are one byte wide with alignment 1 and are their own
//! forms; the wider numbers are stored as [`RawBytesULE`], little-endian.

use super::{check_length, AsULE, RawBytesULE, UleError, ULE};

// SAFETY: `RawBytesULE<N>` is a transparent wrapper of `[u8; N]`: alignment
// 1, no padding, and every byte pattern is a valid value, so a slice is
// valid exactly when its length is a whole number of values, which is what
// `check_length` tests (only the empty slice for `N == 0`).
#[diagnostic::do_not_recommend]
unsafe impl<const N: usize> ULE for RawBytesULE<N> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_length::<Self>(bytes.len())
    }
}

// SAFETY: `u8` is one byte with alignment 1 and no padding, and every byte
// is a valid `u8`, so every slice is a whole number of valid values.
#[diagnostic::do_not_recommend]
unsafe impl ULE for u8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: `i8` is one byte with alignment 1 and no padding, and every byte
// is a valid `i8`, so every slice is a whole number of valid values.
#[diagnostic::do_not_recommend]
unsafe impl ULE for i8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

/// Bytes of a `[bool]` checked together before the validator looks at the
/// result: a block is a run of loads and ORs with no branch, and a slice of
/// valid bytes costs one branch per block.
const BOOL_BLOCK: usize = 256;

/// The OR of all the bytes: at most 1 exactly when every byte is 0 or 1,
/// since any other byte has a bit above the lowest one set.
#[inline(always)]
fn or_of_bytes(bytes: &[u8]) -> u8 {
    bytes.iter().fold(0, |acc, &byte| acc | byte)
}

/// Whether every byte of `block`, `BOOL_BLOCK` of them, is 0 or 1: the OR
/// of its 8-byte words has no bit set but the lowest of each byte. The
/// compiler turns it into loads and ORs of whole vectors (16 bytes wide on
/// the baseline path, SSE2 on x86-64, and 32 on the AVX2 path) and one test
/// of the result against the mask, without folding the vector to a byte.
#[inline(always)]
fn block_is_bools(block: &[u8]) -> bool {
    let or = block.chunks_exact(8).fold(0_u64, |acc, word| {
        let mut bytes = [0_u8; 8];
        bytes.copy_from_slice(word);
        acc | u64::from_ne_bytes(bytes)
    });
    or & !0x0101_0101_0101_0101 == 0
}

/// The validator, whichever vectors it is compiled for.
#[inline(always)]
fn validate_blocks(bytes: &[u8]) -> Result<(), UleError> {
    let blocks = bytes.chunks_exact(BOOL_BLOCK);
    let tail = blocks.remainder();
    for block in blocks {
        if !block_is_bools(block) {
            return Err(UleError::parse::<bool>());
        }
    }
    if or_of_bytes(tail) > 1 {
        return Err(UleError::parse::<bool>());
    }
    Ok(())
}

/// The validator on the baseline path, for slices of a block or more. Out
/// of line, so that it is compiled the same for every caller.
#[inline(never)]
pub(super) fn validate_bools(bytes: &[u8]) -> Result<(), UleError> {
    validate_blocks(bytes)
}

/// The validator on the AVX2 path.
///
/// # Safety
///
/// The processor must have AVX2.
#[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
#[target_feature(enable = "avx2")]
#[inline(never)]
pub(super) unsafe fn validate_bools_avx2(bytes: &[u8]) -> Result<(), UleError> {
    validate_blocks(bytes)
}

// SAFETY: `bool` is one byte with alignment 1 and no padding, and its only
// valid bytes are 0 (`false`) and 1 (`true`); the validator, inline for
// less than a block and on either path for more, accepts a slice exactly
// when all its bytes are one of those (the OR of a set of bytes is at most
// 1 exactly when each of them is).
#[diagnostic::do_not_recommend]
unsafe impl ULE for bool {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        // Less than a block is checked inline: the check of a single `bool`
        // field of a derived struct is a compare, with no call.
        if bytes.len() < BOOL_BLOCK {
            return if or_of_bytes(bytes) > 1 {
                Err(UleError::parse::<Self>())
            } else {
                Ok(())
            };
        }
        #[cfg(any(target_arch = "x86", target_arch = "x86_64"))]
        if super::simd::has_avx2() {
            // SAFETY: the processor has AVX2.
            return unsafe { validate_bools_avx2(bytes) };
        }
        validate_bools(bytes)
    }
}

/// Implements `AsULE` for the one-byte types that are their own forms.
macro_rules! self_as_ule {
    ($($ty:ty),*) => {$(
        #[diagnostic::do_not_recommend]
        impl AsULE for $ty {
            type ULE = Self;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                self
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                unaligned
            }
        }
    )*};
}

self_as_ule!(u8, i8, bool);

/// Implements `AsULE` for numbers stored little-endian in `RawBytesULE<N>`.
macro_rules! le_bytes_as_ule {
    ($($ty:ty => $n:literal),*) => {$(
        #[diagnostic::do_not_recommend]
        impl AsULE for $ty {
            type ULE = RawBytesULE<$n>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$ty>::from_le_bytes(unaligned.0)
            }
        }
    )*};
}

le_bytes_as_ule!(
    u16 => 2, i16 => 2,
    u32 => 4, i32 => 4, f32 => 4,
    u64 => 8, i64 => 8, f64 => 8,
    u128 => 16, i128 => 16
);

/// Adds the integer helpers and conversions to `RawBytesULE<N>` for the
/// unsigned and signed integers `N` bytes wide.
macro_rules! int_helpers {
    ($($n:literal: $unsigned:ident, $signed:ident;)*) => {$(
        impl RawBytesULE<$n> {
            #[doc = concat!("Stores a `", stringify!($unsigned), "`, little-endian.")]
            #[inline]
            pub const fn from_unsigned_int(value: $unsigned) -> Self {
                Self(value.to_le_bytes())
            }

            #[doc = concat!("Stores an `", stringify!($signed), "`, little-endian.")]
            #[inline]
            pub const fn from_signed_int(value: $signed) -> Self {
                Self(value.to_le_bytes())
            }

            #[doc = concat!("Reads the bytes as a `", stringify!($unsigned), "`.")]
            #[inline]
            pub const fn as_unsigned_int(&self) -> $unsigned {
                $unsigned::from_le_bytes(self.0)
            }

            #[doc = concat!("Reads the bytes as an `", stringify!($signed), "`.")]
            #[inline]
            pub const fn as_signed_int(&self) -> $signed {
                $signed::from_le_bytes(self.0)
            }
        }

        impl From<$unsigned> for RawBytesULE<$n> {
            #[inline]
            fn from(value: $unsigned) -> Self {
                Self::from_unsigned_int(value)
            }
        }

        impl From<$signed> for RawBytesULE<$n> {
            #[inline]
            fn from(value: $signed) -> Self {
                Self::from_signed_int(value)
            }
        }

        impl From<RawBytesULE<$n>> for $unsigned {
            #[inline]
            fn from(value: RawBytesULE<$n>) -> Self {
                value.as_unsigned_int()
            }
        }

        impl From<RawBytesULE<$n>> for $signed {
            #[inline]
            fn from(value: RawBytesULE<$n>) -> Self {
                value.as_signed_int()
            }
        }
    )*};
}

int_helpers! {
    2: u16, i16;
    4: u32, i32;
    8: u64, i64;
    16: u128, i128;
}

// The forms are read at any address; a wider alignment would make
// `slice_from_bytes_unchecked` unsound.
const _: () = {
    use core::mem::align_of;
    assert!(align_of::<u8>() == 1 && align_of::<i8>() == 1 && align_of::<bool>() == 1);
    assert!(align_of::<RawBytesULE<2>>() == 1);
    assert!(align_of::<RawBytesULE<4>>() == 1);
    assert!(align_of::<RawBytesULE<8>>() == 1);
    assert!(align_of::<RawBytesULE<16>>() == 1);
};

#[cfg(test)]
mod tests {
    use super::*;
    use std::vec::Vec;

    /// Stores `value` and checks its bytes and its way back.
    fn assert_round_trip<T>(value: T, expected_bytes: &[u8])
    where
        T: AsULE + PartialEq + core::fmt::Debug,
    {
        let stored = value.to_unaligned();
        let bytes = T::ULE::slice_as_bytes(core::slice::from_ref(&stored));
        assert_eq!(bytes, expected_bytes, "bytes of {value:?}");
        let parsed = T::ULE::parse_bytes(bytes).unwrap();
        assert_eq!(T::from_unaligned(parsed[0]), value);
    }

    #[test]
    fn numbers_are_stored_little_endian_and_read_back() {
        assert_round_trip(0xab_u8, &[0xab]);
        assert_round_trip(-1_i8, &[0xff]);
        assert_round_trip(0x1234_u16, &[0x34, 0x12]);
        assert_round_trip(i16::MIN, &[0x00, 0x80]);
        assert_round_trip(0x0102_0304_u32, &[4, 3, 2, 1]);
        assert_round_trip(-2_i32, &[0xfe, 0xff, 0xff, 0xff]);
        assert_round_trip(
            u64::MAX - 1,
            &[0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff],
        );
        assert_round_trip(i64::MIN, &[0, 0, 0, 0, 0, 0, 0, 0x80]);
        let mut u128_bytes = [0_u8; 16];
        u128_bytes[0] = 1;
        u128_bytes[15] = 0x80;
        assert_round_trip((1_u128 << 127) | 1, &u128_bytes);
        assert_round_trip(i128::MIN + 1, &u128_bytes);
        assert_round_trip(1.0_f32, &[0x00, 0x00, 0x80, 0x3f]);
        assert_round_trip(-0.0_f64, &[0, 0, 0, 0, 0, 0, 0, 0x80]);
        assert_round_trip(false, &[0]);
        assert_round_trip(true, &[1]);
    }

    #[test]
    fn every_u16_and_sampled_wider_values_round_trip() {
        for value in 0..=u16::MAX {
            assert_eq!(u16::from_unaligned(value.to_unaligned()), value);
            let signed = value as i16;
            assert_eq!(i16::from_unaligned(signed.to_unaligned()), signed);
        }
        let mut x = 0x9e37_79b9_7f4a_7c15_u64;
        for _ in 0..10_000 {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            assert_eq!(u64::from_unaligned(x.to_unaligned()), x);
            assert_eq!(u32::from_unaligned((x as u32).to_unaligned()), x as u32);
            let wide = (u128::from(x) << 64) | u128::from(!x);
            assert_eq!(
                i128::from_unaligned((wide as i128).to_unaligned()),
                wide as i128
            );
        }
    }

    #[test]
    fn floats_keep_their_bits() {
        let nan = f64::from_bits(0x7ff8_0000_0000_0123);
        assert_eq!(
            f64::from_unaligned(nan.to_unaligned()).to_bits(),
            nan.to_bits()
        );
        // Equality of the stored form is bit equality.
        assert_eq!(nan.to_unaligned(), nan.to_unaligned());
        assert_ne!(0.0_f32.to_unaligned(), (-0.0_f32).to_unaligned());
        assert_eq!(
            f32::from_unaligned(f32::MIN_POSITIVE.to_unaligned()),
            f32::MIN_POSITIVE
        );
    }

    #[test]
    fn integer_helpers_agree_with_as_ule() {
        let stored = 0xfedc_u16.to_unaligned();
        assert_eq!(stored.as_unsigned_int(), 0xfedc);
        assert_eq!(stored.as_signed_int(), 0xfedc_u16 as i16);
        assert_eq!(RawBytesULE::<4>::from(-5_i32), (-5_i32).to_unaligned());
        assert_eq!(RawBytesULE::<8>::from_unsigned_int(7), 7_u64.to_unaligned());
        assert_eq!(i128::from(RawBytesULE::<16>::from(-9_i128)), -9);
        assert_eq!(u32::from(RawBytesULE::<4>([1, 0, 0, 0])), 1);
    }

    #[test]
    fn raw_bytes_reject_partial_values() {
        // Every length up to 40 bytes, as 2-, 4- and 16-byte forms.
        let bytes = [0_u8; 40];
        for len in 0..=bytes.len() {
            let input = &bytes[..len];
            let cases = [
                (RawBytesULE::<2>::parse_bytes(input).map(<[_]>::len), 2),
                (RawBytesULE::<4>::parse_bytes(input).map(<[_]>::len), 4),
                (RawBytesULE::<16>::parse_bytes(input).map(<[_]>::len), 16),
            ];
            for (result, size) in cases {
                if len % size == 0 {
                    assert_eq!(result, Ok(len / size));
                } else {
                    assert!(
                        matches!(result, Err(err) if err.rejected_len() == Some(len)),
                        "{len} bytes as {size}-byte values: {result:?}"
                    );
                }
            }
        }
        assert_eq!(
            RawBytesULE::<4>::validate_bytes(&[0; 6]),
            Err(UleError::length::<RawBytesULE<4>>(6))
        );
    }

    #[test]
    fn zero_width_raw_bytes_accept_only_the_empty_slice() {
        assert_eq!(RawBytesULE::<0>::parse_bytes(&[]).map(<[_]>::len), Ok(0));
        assert_eq!(
            RawBytesULE::<0>::parse_bytes(&[0]),
            Err(UleError::length::<RawBytesULE<0>>(1))
        );
    }

    #[test]
    fn bool_accepts_only_zero_and_one() {
        for byte in 0..=u8::MAX {
            let bytes = [1, byte, 0];
            let result = bool::parse_bytes(&bytes);
            if byte <= 1 {
                assert_eq!(result, Ok(&[true, byte == 1, false][..]));
            } else {
                assert_eq!(result, Err(UleError::parse::<bool>()), "byte {byte}");
            }
        }
        assert_eq!(bool::parse_bytes(&[]), Ok(&[][..]));
    }

    #[test]
    fn single_bytes_accept_everything() {
        let all: Vec<u8> = (0..=u8::MAX).collect();
        assert_eq!(u8::parse_bytes(&all), Ok(&all[..]));
        let signed = i8::parse_bytes(&all).unwrap();
        assert_eq!(signed[0x80], i8::MIN);
        assert_eq!(signed[0xff], -1);
    }
}
