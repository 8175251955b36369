//! `str` as `VarULE` accepts exactly what `core::str::from_utf8` accepts, on
//! whichever validator the features chose (simdutf8's, or the core one when
//! the `simdutf8` feature is off: scripts/rust-tests.sh runs this file both
//! ways), and so do simdutf8's x86 implementations, each forced, that the
//! validator may pick on another processor.
//!
//! Vector validators read 16, 32 or 64 bytes at a time and carry the state
//! of an unfinished character from one block to the next, so besides every
//! short string the cases put characters, valid or broken, across those
//! boundaries, in slices long enough to reach the vector code (simdutf8
//! hands slices under 64 bytes to `core::str::from_utf8`), and short
//! strings alone, which a check of short ASCII text takes first.

mod common;

use common::Random;
use kestvec::ule::{UleError, VarULE};

/// A validator under test: whether the bytes are UTF-8.
type Validator = (&'static str, fn(&[u8]) -> bool);

fn ours(bytes: &[u8]) -> bool {
    match <str as VarULE>::validate_bytes(bytes) {
        Ok(()) => true,
        Err(error) => {
            assert_eq!(error, UleError::parse::<str>());
            false
        }
    }
}

#[cfg(target_arch = "x86_64")]
fn simdutf8_avx2(bytes: &[u8]) -> bool {
    // SAFETY: listed in `validators` only when the processor has AVX2.
    unsafe { simdutf8::basic::imp::x86::avx2::validate_utf8(bytes) }.is_ok()
}

#[cfg(target_arch = "x86_64")]
fn simdutf8_sse42(bytes: &[u8]) -> bool {
    // SAFETY: listed in `validators` only when the processor has SSE4.2.
    unsafe { simdutf8::basic::imp::x86::sse42::validate_utf8(bytes) }.is_ok()
}

/// Ours, and each simdutf8 implementation this processor can run.
fn validators() -> Vec<Validator> {
    let mut validators: Vec<Validator> = vec![("ours", ours)];
    #[cfg(target_arch = "x86_64")]
    {
        if std::is_x86_feature_detected!("avx2") {
            validators.push(("simdutf8 avx2", simdutf8_avx2));
        }
        if std::is_x86_feature_detected!("sse4.2") {
            validators.push(("simdutf8 sse4.2", simdutf8_sse42));
        }
    }
    validators
}

/// Checks every validator against `core::str::from_utf8` on `bytes`;
/// returns whether they are UTF-8.
fn check(validators: &[Validator], bytes: &[u8]) -> bool {
    let expected = core::str::from_utf8(bytes).is_ok();
    for (name, validate) in validators {
        assert_eq!(validate(bytes), expected, "{name} on {bytes:02x?}");
    }
    expected
}

/// Bytes on both sides of every boundary of the UTF-8 grammar: ASCII, the
/// continuation ranges that 0xE0, 0xED, 0xF0 and 0xF4 narrow, the lead
/// bytes that are never valid (0xC0, 0xC1, 0xF5 and up), and each kind of
/// lead byte.
const EDGES: [u8; 21] = [
    0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED,
    0xEF, 0xF0, 0xF4, 0xF5, 0xFF,
];

/// ASCII padding of `len` bytes with `piece` at `at`.
fn embedded(piece: &[u8], at: usize, len: usize) -> Vec<u8> {
    let mut bytes = vec![b'.'; len];
    bytes[at..at + piece.len()].copy_from_slice(piece);
    bytes
}

#[test]
fn every_string_of_up_to_three_bytes() {
    let validators = validators();
    let mut valid = 0;
    for len in 0..=3_u32 {
        for n in 0..1_u32 << (8 * len) {
            let bytes = &n.to_le_bytes()[..len as usize];
            valid += usize::from(check(&validators, bytes));
        }
    }
    // 1 + 128 + (128^2 + 1920) + (128^3 + 2 * 128 * 1920 + 61440).
    assert_eq!(valid, 1 + 128 + 18_304 + 2_650_112);
}

#[test]
fn short_strings_inside_vector_blocks() {
    let validators = validators();
    // Every two-byte string across each boundary of 16, 32 and 64 bytes,
    // and at the start and the end of a 128-byte slice.
    for n in 0..=u16::MAX {
        for at in [0, 15, 31, 63, 126] {
            check(&validators, &embedded(&n.to_le_bytes(), at, 128));
        }
    }
    // Every three-byte string across the middle of a 64-byte block, and
    // ending the slice.
    for n in 0..1_u32 << 24 {
        let piece = &n.to_le_bytes()[..3];
        check(&validators, &embedded(piece, 63, 128));
        if n % 7 == 0 {
            check(&validators, &embedded(piece, 125, 128));
        }
    }
    // Every four- and five-byte string of edge bytes, across each boundary
    // in turn.
    for n in 0..EDGES.len().pow(5) {
        let mut digits = n;
        let piece: Vec<u8> = (0..5)
            .map(|_| {
                let byte = EDGES[digits % EDGES.len()];
                digits /= EDGES.len();
                byte
            })
            .collect();
        let at = [13, 30, 61, 62, 64][n % 5];
        check(&validators, &embedded(&piece[..4], at, 128));
        check(&validators, &embedded(&piece, at, 128));
    }
}

#[test]
fn short_strings_alone() {
    // Strings of up to 17 bytes are checked without the vector code: every
    // four-byte string of edge bytes alone, and inside 8, 16 and 17 bytes of
    // ASCII at each position, on both sides of each word a short check
    // reads.
    let validators = validators();
    for n in 0..EDGES.len().pow(4) {
        let piece = [0, 1, 2, 3].map(|k| EDGES[n / EDGES.len().pow(k) % EDGES.len()]);
        check(&validators, &piece);
        for len in [8, 16, 17] {
            for at in 0..=len - piece.len() {
                check(&validators, &embedded(&piece, at, len));
            }
        }
    }
    // A lone non-ASCII byte at each position of each length up to 17.
    for len in 1..=17 {
        for at in 0..len {
            for byte in [0x80, 0xC3, 0xFF] {
                assert!(!check(&validators, &embedded(&[byte], at, len)));
            }
        }
    }
}

#[test]
fn characters_split_across_block_boundaries() {
    let validators = validators();
    for character in [
        "é",
        "\u{7ff}",
        "€",
        "\u{ffff}",
        "\u{d7ff}",
        "😀",
        "\u{10ffff}",
    ] {
        let encoded = character.as_bytes();
        for boundary in [16, 32, 48, 64, 96, 128, 192] {
            // Each split of the character, with 0 to 2 blocks of text after.
            for before in 1..encoded.len() {
                for len in [boundary + 8, boundary + 64, 2 * boundary + 64] {
                    let at = boundary - before;
                    let mut bytes = embedded(encoded, at, len);
                    assert!(check(&validators, &bytes));
                    // Broken: cut short by an ASCII byte after the boundary,
                    // a continuation byte too many, a lead byte turned into
                    // a continuation byte, the slice cut at the boundary.
                    let last = at + encoded.len() - 1;
                    let byte = bytes[last];
                    bytes[last] = b'x';
                    assert!(!check(&validators, &bytes));
                    bytes[last] = byte;
                    bytes[at + encoded.len()] = 0x80;
                    assert!(!check(&validators, &bytes));
                    bytes[at + encoded.len()] = b'.';
                    bytes[at] = 0x80;
                    assert!(!check(&validators, &bytes));
                    bytes[at] = encoded[0];
                    assert!(!check(&validators, &bytes[..boundary]));
                    // The character ending the slice right at the boundary.
                    assert!(check(&validators, &bytes[..at + encoded.len()]));
                }
            }
        }
    }
}

/// Text in several scripts: one, two, three and four bytes per character.
const TEXT: &str = "Zero-copy: values are validated once and read in place. \
    Ærøskøbing, Þingvellir, Łódź, São Paulo, Zürich, Ελλάδα, Москва, \
    ქართული, Հայաստան, עברית, العربية, हिन्दी, বাংলা, ภาษาไทย, \
    日本語の文章、中文的句子，한국어 문장。 😀🎉🦀 𝄞 𐍈 \u{10ffff} \u{fffd} \
    The end, in ASCII again, long enough to fill a few 64-byte blocks.";

#[test]
fn corrupted_real_text() {
    let validators = validators();
    let text: Vec<u8> = TEXT.repeat(8).into_bytes();
    assert!(check(&validators, &text));
    // Cut at every length: through characters and between them.
    let mut valid_cuts = 0;
    for len in 0..=text.len() {
        valid_cuts += usize::from(check(&validators, &text[..len]));
        check(&validators, &text[len..]);
    }
    assert_eq!(valid_cuts, TEXT.repeat(8).chars().count() + 1);
    // Random damage: a byte changed (to a random one, or with one bit
    // flipped), removed or inserted, one to three times.
    let mut random = Random(0x07f8_5eed);
    let mut rejected = 0;
    for _ in 0..20_000 {
        let mut bytes = text.clone();
        for _ in 0..1 + random.below(3) {
            let at = random.below(bytes.len());
            match random.below(4) {
                0 => bytes[at] = random.next() as u8,
                1 => bytes[at] ^= 1 << random.below(8),
                2 => {
                    bytes.remove(at);
                }
                _ => bytes.insert(at, random.next() as u8),
            }
        }
        // The damaged text, and a random window of it.
        let start = random.below(bytes.len());
        let end = start + random.below(bytes.len() - start + 1);
        rejected += usize::from(!check(&validators, &bytes));
        check(&validators, &bytes[start..end]);
    }
    assert!((4_000..20_000).contains(&rejected), "{rejected} rejected");
}

/// A `VarKestSlice<str>` checks all its texts in one pass; it must answer
/// as checking them one by one would, with the same errors.
#[test]
fn text_sequences_agree_with_value_by_value() {
    use kestvec::ule::encode_varule_to_box;
    use kestvec::vecs::{Index16, Index32, IndexFormat};
    use kestvec::VarKestSlice;

    /// The index checked alone (as bytes), then each value.
    fn expected<F: IndexFormat>(bytes: &[u8]) -> Result<(), UleError> {
        let values = VarKestSlice::<[u8], F>::parse_bytes(bytes)
            .map_err(|_| UleError::parse::<VarKestSlice<str, F>>())?;
        if values
            .iter()
            .all(|value| core::str::from_utf8(value).is_ok())
        {
            Ok(())
        } else {
            Err(UleError::parse::<str>())
        }
    }

    fn check<F: IndexFormat>(bytes: &[u8]) -> bool {
        let result = VarKestSlice::<str, F>::validate_bytes(bytes);
        assert_eq!(result, expected::<F>(bytes), "{bytes:02x?}");
        result.is_ok()
    }

    // Pieces of text, some of them halves of a character, so that values
    // whose concatenation is UTF-8 are not always UTF-8 one by one.
    const PIECES: [&[u8]; 12] = [
        b"",
        b"a",
        b"kest",
        "é".as_bytes(),
        "€".as_bytes(),
        "😀".as_bytes(),
        "日本語".as_bytes(),
        b"\xc3",
        b"\xa9",
        b"\xe2\x82",
        b"\xac",
        b"\xf0\x9f\x98",
    ];
    let mut random = Random(0x5e9_7e47);
    let mut outcomes = [0_usize; 2];
    for round in 0..20_000 {
        let count = random.below(12);
        let values: Vec<Vec<u8>> = (0..count)
            .map(|_| {
                // One piece, or a run of text long enough for the vector
                // code when put together.
                let mut value = PIECES[random.below(PIECES.len())].to_vec();
                if random.below(8) == 0 {
                    value.extend("ascii and ä".repeat(random.below(8)).as_bytes());
                }
                value
            })
            .collect();
        let slices: Vec<&[u8]> = values.iter().map(Vec::as_slice).collect();
        let mut bytes = if round % 2 == 0 {
            encode_varule_to_box::<_, VarKestSlice<[u8], Index32>>(&slices[..])
                .as_bytes()
                .to_vec()
        } else {
            encode_varule_to_box::<_, VarKestSlice<[u8], Index16>>(&slices[..])
                .as_bytes()
                .to_vec()
        };
        // Now and then a byte changed, in the index or in the text.
        if !bytes.is_empty() && random.below(4) == 0 {
            let at = random.below(bytes.len());
            bytes[at] = random.next() as u8;
        }
        let valid = if round % 2 == 0 {
            check::<Index32>(&bytes)
        } else {
            check::<Index16>(&bytes)
        };
        outcomes[usize::from(valid)] += 1;
    }
    assert!(outcomes.iter().all(|&n| n > 2_000), "{outcomes:?}");
}
