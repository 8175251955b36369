//! The slice validators of `bool`, `CharULE` and arrays of them check many
//! values at a time. These tests pin what they accept and reject against the
//! one-value-at-a-time definition: a single bad value anywhere in a long
//! slice (in any lane of a block, in a later block, in the tail after the
//! last whole block) and slices of every length.
//!
//! The lengths are chosen to span at least two whole blocks plus a tail for
//! blocks of up to 256 bools or 1024 chars.
//!
//! Each test runs every code path the processor can run (the baseline and,
//! with AVX2, the wide one), whichever the validator would choose itself.

mod common;

use common::Random;
use kestvec::ule::{__SimdPath as SimdPath, CharULE, UleError, ULE};

/// The code paths this processor runs.
fn paths() -> impl Iterator<Item = SimdPath> {
    let available: Vec<SimdPath> = SimdPath::ALL
        .into_iter()
        .filter(|path| path.is_available())
        .collect();
    if available.len() < SimdPath::ALL.len() {
        eprintln!("this processor runs only {available:?}");
    }
    available.into_iter()
}

/// Valid bools, 0s and 1s in no pattern.
fn bools(len: usize) -> Vec<u8> {
    let mut random = Random(0x0b00_1ea5);
    (0..len).map(|_| (random.next() >> 40) as u8 & 1).collect()
}

fn le3(value: u32) -> [u8; 3] {
    let [b0, b1, b2, _] = value.to_le_bytes();
    [b0, b1, b2]
}

fn is_scalar(bytes: &[u8]) -> bool {
    char::from_u32(u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0])).is_some()
}

/// What a char validator must answer: every 3 bytes a scalar value.
fn expected_chars(bytes: &[u8]) -> Result<(), UleError> {
    if bytes.len() % 3 != 0 {
        Err(UleError::length::<CharULE>(bytes.len()))
    } else if bytes.chunks_exact(3).all(is_scalar) {
        Ok(())
    } else {
        Err(UleError::parse::<CharULE>())
    }
}

/// Valid values next to the edges of the ranges, whose bytes are one step
/// from an invalid value in the top or the middle byte.
const NEAR_MISSES: [u32; 8] = [
    0xD7FF, 0xE000, 0x10_FFFF, 0x1_D800, 0x10_D800, 0x00D8, 0xFFFF, 0x1_0000,
];

/// `count` chars: all `'a'`, or the near misses in turn.
fn chars(count: usize, near_misses: bool) -> Vec<u8> {
    (0..count)
        .flat_map(|i| {
            le3(if near_misses {
                NEAR_MISSES[i % NEAR_MISSES.len()]
            } else {
                u32::from('a')
            })
        })
        .collect()
}

#[test]
fn bool_rejects_every_other_byte_at_every_position() {
    // Two blocks of 256 and a tail of 77.
    let valid = bools(589);
    assert_eq!(bool::validate_bytes(&valid), Ok(()));
    for path in paths() {
        let mut bytes = valid.clone();
        for position in 0..bytes.len() {
            for byte in 0..=u8::MAX {
                bytes[position] = byte;
                let expected = if byte <= 1 {
                    Ok(())
                } else {
                    Err(UleError::parse::<bool>())
                };
                assert_eq!(
                    path.validate_bools(&bytes),
                    expected,
                    "{path:?}: byte {byte} at {position}"
                );
            }
            bytes[position] = valid[position];
        }
    }
}

#[test]
fn bool_checks_slices_of_every_length() {
    // Random bools, and all `false`: a 2 among zeros is the only bad byte
    // whose OR with its neighbours stays 2.
    for (path, valid) in paths().flat_map(|path| [(path, bools(600)), (path, vec![0; 600])]) {
        for len in 0..=valid.len() {
            let mut bytes = valid[..len].to_vec();
            assert_eq!(path.validate_bools(&bytes), Ok(()), "{path:?}: {len}");
            assert_eq!(bool::parse_bytes(&bytes).map(<[_]>::len), Ok(len));
            // The first and the last byte: the first block and the tail, or
            // a block boundary.
            for position in [0, len.saturating_sub(1)].into_iter().take(len.min(2)) {
                for bad in [2, 0x80] {
                    bytes[position] = bad;
                    assert_eq!(
                        path.validate_bools(&bytes),
                        Err(UleError::parse::<bool>()),
                        "{path:?}: {bad} at {position} of {len}"
                    );
                }
                bytes[position] = valid[position];
            }
        }
    }
}

#[test]
fn char_rejects_the_range_edges_at_every_position() {
    // Invalid values first, then valid ones whose bytes lie next to them.
    let edges: [(u32, bool); 14] = [
        (0xD800, false),
        (0xDBFF, false),
        (0xDC00, false),
        (0xDFFF, false),
        (0x11_0000, false),
        (0x11_D800, false),
        (0x80_0000, false),
        (0xFF_FFFF, false),
        (0xD7FF, true),
        (0xE000, true),
        (0x10_FFFF, true),
        (0x1_D800, true),
        (0x10_DFFF, true),
        (0x00DF, true),
    ];
    // Two blocks of 1024 chars (the wide path's), one of its periods of 32
    // and 7 more; four blocks of 512 chars, one period of 16 and 7 more on
    // the baseline.
    let count = 2087;
    for (path, near_misses) in paths().flat_map(|path| [(path, false), (path, true)]) {
        let valid = chars(count, near_misses);
        assert_eq!(path.validate_chars(&valid), Ok(()));
        let mut bytes = valid.clone();
        for position in 0..count {
            let at = 3 * position;
            for (value, is_valid) in edges {
                bytes[at..at + 3].copy_from_slice(&le3(value));
                let expected = if is_valid {
                    Ok(())
                } else {
                    Err(UleError::parse::<CharULE>())
                };
                assert_eq!(
                    path.validate_chars(&bytes),
                    expected,
                    "{path:?}: {value:#x} at {position} among {}",
                    if near_misses { "near misses" } else { "'a's" }
                );
            }
            bytes[at..at + 3].copy_from_slice(&valid[at..at + 3]);
        }
    }
}

#[test]
fn char_checks_slices_of_every_length() {
    // Past two blocks of the wide path (6144 bytes).
    let valid = chars(2200, true);
    for path in paths() {
        for len in 0..=valid.len() {
            let mut bytes = valid[..len].to_vec();
            assert_eq!(
                path.validate_chars(&bytes),
                expected_chars(&bytes),
                "{path:?}: len {len}"
            );
            if len % 3 == 0 && len > 0 {
                // A surrogate as the first and as the last value.
                for at in [0, len - 3] {
                    bytes[at..at + 3].copy_from_slice(&le3(0xDFFF));
                    assert_eq!(
                        path.validate_chars(&bytes),
                        Err(UleError::parse::<CharULE>()),
                        "{path:?}: len {len}, at {at}"
                    );
                    bytes[at..at + 3].copy_from_slice(&valid[at..at + 3]);
                }
            }
        }
    }
}

#[test]
fn char_agrees_with_char_from_u32_on_random_slices() {
    // Mostly valid values, with now and then three random bytes (most of
    // them invalid) or a surrogate, so that both outcomes are common.
    let mut random = Random(0xc4a7_5eed);
    let mut rejected = 0;
    for _ in 0..3000 {
        let count = random.below(1200);
        let mut bytes = Vec::with_capacity(3 * count + 2);
        for _ in 0..count {
            let value = match random.below(600) {
                0 => random.next() as u32 & 0xFF_FFFF,
                1 => 0xD800 + random.below(0x800) as u32,
                _ => loop {
                    let value = random.below(0x11_0000) as u32;
                    if char::from_u32(value).is_some() {
                        break value;
                    }
                },
            };
            bytes.extend_from_slice(&le3(value));
        }
        // Now and then a length that is not a whole number of values.
        if random.below(20) == 0 {
            bytes.push(0);
        }
        let expected = expected_chars(&bytes);
        rejected += usize::from(expected.is_err());
        assert_eq!(CharULE::validate_bytes(&bytes), expected, "{bytes:02x?}");
        for path in paths() {
            assert_eq!(
                path.validate_chars(&bytes),
                expected,
                "{path:?}: {bytes:02x?}"
            );
        }
    }
    assert!(
        (300..2700).contains(&rejected),
        "{rejected} of 3000 rejected"
    );
}

#[test]
fn arrays_reject_a_bad_element_anywhere() {
    // `[bool; 8]` over 75 arrays (600 bytes) and `[CharULE; 4]` over 270
    // arrays (1080 chars): a bad element in any array is the element's
    // error.
    let valid = bools(600);
    assert_eq!(<[bool; 8]>::parse_bytes(&valid).map(<[_]>::len), Ok(75));
    let mut bytes = valid.clone();
    for position in 0..bytes.len() {
        bytes[position] = 2;
        assert_eq!(
            <[bool; 8]>::validate_bytes(&bytes),
            Err(UleError::parse::<bool>())
        );
        bytes[position] = valid[position];
    }
    assert_eq!(
        <[bool; 8]>::validate_bytes(&valid[..599]),
        Err(UleError::length::<[bool; 8]>(599))
    );

    let valid = chars(1080, true);
    assert_eq!(<[CharULE; 4]>::parse_bytes(&valid).map(<[_]>::len), Ok(270));
    let mut bytes = valid.clone();
    for at in (0..bytes.len()).step_by(3) {
        bytes[at..at + 3].copy_from_slice(&le3(0xD800));
        assert_eq!(
            <[CharULE; 4]>::validate_bytes(&bytes),
            Err(UleError::parse::<CharULE>())
        );
        bytes[at..at + 3].copy_from_slice(&valid[at..at + 3]);
    }
    // Whole chars but not whole arrays.
    assert_eq!(
        <[CharULE; 4]>::validate_bytes(&valid[..9]),
        Err(UleError::length::<[CharULE; 4]>(9))
    );
}
