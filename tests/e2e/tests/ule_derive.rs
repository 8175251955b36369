//! Run-time behaviour of the validators that `#[derive(ULE)]` generates: what
//! they accept, what they reject and with which error.

use core::fmt::Debug;
use core::mem::{offset_of, size_of};

use kestvec::ule::{AsULE, CharULE, UleError, UleErrorKind, ULE};
use kestvec_e2e::{Byte, Flag, Letter, Nested, Pair, Record};

/// Writes `values` out as bytes, copies them to an odd address (so nothing
/// relies on alignment), validates them and checks the view reads back the
/// same values over the same bytes.
fn assert_round_trip<T: ULE + PartialEq + Debug>(values: &[T]) {
    let bytes = T::slice_as_bytes(values);
    assert_eq!(bytes.len(), size_of_val(values));
    let mut buffer = vec![0xaa_u8];
    buffer.extend_from_slice(bytes);
    let unaligned = &buffer[1..];
    let parsed = T::parse_bytes(unaligned).expect("bytes written from values must validate");
    assert_eq!(parsed, values);
    assert_eq!(parsed.as_ptr().cast::<u8>(), unaligned.as_ptr());
    assert_eq!(T::slice_as_bytes(parsed), bytes);
}

#[test]
fn values_round_trip_through_bytes() {
    let records: Vec<Record> = (0..50).map(Record::sample).collect();
    assert_round_trip(&records);
    assert_round_trip(&records[..1]);

    let pairs: Vec<Pair> = (0..20_u16)
        .map(|i| Pair((i * 0x0101).to_unaligned(), i.is_multiple_of(2)))
        .collect();
    assert_round_trip(&pairs);

    let letters: Vec<Letter> = "a\u{0}é€😀\u{10ffff}\u{d7ff}\u{e000}"
        .chars()
        .map(|c| Letter {
            value: c.to_unaligned(),
        })
        .collect();
    assert_round_trip(&letters);

    assert_round_trip(&[Flag(true), Flag(false), Flag(true)]);

    let nested: Vec<Nested> = pairs
        .iter()
        .zip(letters.iter().cycle())
        .map(|(&head, &letter)| Nested {
            head,
            letters: [
                letter,
                Letter {
                    value: 'z'.to_unaligned(),
                },
            ],
            flag: Flag(head.1),
        })
        .collect();
    assert_round_trip(&nested);

    assert_round_trip(&[Byte { value: 0 }, Byte { value: 255 }]);
}

#[test]
fn fields_read_back_the_values_they_were_built_from() {
    let records: Vec<Record> = (0..8).map(Record::sample).collect();
    let parsed = Record::parse_bytes(Record::slice_as_bytes(&records)).unwrap();
    for (seed, record) in (0..8_u8).zip(parsed) {
        let Record {
            flag,
            id,
            letter,
            tag,
            small,
            votes,
            pairs,
            last,
        } = *record;
        assert_eq!(flag, seed.is_multiple_of(2));
        assert_eq!(u32::from_unaligned(id), 0x0102_0304 * u32::from(seed));
        assert_eq!(
            char::from_unaligned(letter),
            ['a', 'é', '€', '😀'][usize::from(seed % 4)]
        );
        assert_eq!(tag, [seed, seed + 1, seed + 2]);
        assert_eq!(small, !seed);
        assert_eq!(votes, [seed.is_multiple_of(3), !seed.is_multiple_of(5)]);
        assert_eq!(pairs.map(u16::from_unaligned), [u16::from(seed), 0xfffe]);
        assert_eq!(last, !seed.is_multiple_of(2));
    }
}

#[test]
fn empty_slice_is_valid_for_every_type() {
    assert_eq!(Record::parse_bytes(&[]), Ok(&[][..]));
    assert_eq!(Pair::parse_bytes(&[]), Ok(&[][..]));
    assert_eq!(Letter::parse_bytes(&[]), Ok(&[][..]));
    assert_eq!(Flag::parse_bytes(&[]), Ok(&[][..]));
    assert_eq!(Nested::parse_bytes(&[]), Ok(&[][..]));
    assert_eq!(Byte::parse_bytes(&[]), Ok(&[][..]));
}

/// Lengths that are not a whole number of values, for each type of size > 1.
/// The content is invalid too (every byte 0xff): the length is checked first.
#[test]
fn lengths_that_are_not_whole_values_are_rejected_with_the_length_error() {
    fn check<T: ULE>(lengths: &[usize]) {
        for &len in lengths {
            assert_ne!(
                len % size_of::<T>(),
                0,
                "bad fixture: {len} is a whole number of values"
            );
            for fill in [0x00, 0xff] {
                assert_eq!(
                    T::validate_bytes(&vec![fill; len]),
                    Err(UleError::length::<T>(len)),
                    "{} bytes of {fill:#x} as {}",
                    len,
                    core::any::type_name::<T>(),
                );
            }
        }
    }
    let record = size_of::<Record>();
    check::<Record>(&[1, record - 1, record + 1, 3 * record - 1, 7 * record + 5]);
    check::<Pair>(&[1, 2, 4, 7]);
    check::<Letter>(&[1, 2, 4, 5, 10]);
    check::<Nested>(&[1, size_of::<Nested>() + 1]);
}

#[test]
fn one_byte_struct_accepts_every_byte_and_length() {
    let all: Vec<u8> = (0..=255).collect();
    for len in [0, 1, 2, 7, 256] {
        let parsed = Byte::parse_bytes(&all[..len]).unwrap();
        assert_eq!(parsed.len(), len);
        assert!(parsed.iter().zip(&all).all(|(b, &v)| b.value == v));
    }
}

/// Encodes a scalar value (valid or not) the way `CharULE` stores it.
fn char_bytes(scalar: u32) -> [u8; 3] {
    let [a, b, c, high] = scalar.to_le_bytes();
    assert_eq!(high, 0, "a CharULE holds 24 bits");
    [a, b, c]
}

fn invalid_bools() -> Vec<Vec<u8>> {
    (2..=255).map(|b| vec![b]).collect()
}

fn invalid_chars() -> Vec<Vec<u8>> {
    [
        0xd800, 0xdbff, 0xdc00, 0xdfff, 0x11_0000, 0x7f_ffff, 0xff_ffff,
    ]
    .map(|s| char_bytes(s).to_vec())
    .to_vec()
}

/// A field whose bytes can be invalid: where it lies inside one value, the
/// byte patterns that must be rejected there, and the error they give
/// (the error of the field's own type, passed up unchanged).
struct Checked {
    name: &'static str,
    offset: usize,
    invalid: Vec<Vec<u8>>,
    error: UleError,
}

impl Checked {
    fn bool(name: &'static str, offset: usize) -> Self {
        Checked {
            name,
            offset,
            invalid: invalid_bools(),
            error: UleError::parse::<bool>(),
        }
    }

    fn char(name: &'static str, offset: usize) -> Self {
        Checked {
            name,
            offset,
            invalid: invalid_chars(),
            error: UleError::parse::<CharULE>(),
        }
    }
}

/// Writes each invalid pattern over the field in the first, second and last
/// value of a slice of `count` valid values, and expects the field's error.
/// The untouched slice must validate, so any rejection is due to the pattern.
fn assert_each_field_rejects<T: ULE>(valid: &[T], fields: &[Checked]) {
    let size = size_of::<T>();
    let good = T::slice_as_bytes(valid);
    assert!(T::validate_bytes(good).is_ok());
    let last = valid.len() - 1;
    let mut positions = vec![0, last.min(1), last];
    positions.dedup();
    for field in fields {
        for &index in &positions {
            for pattern in &field.invalid {
                let mut bytes = good.to_vec();
                let start = index * size + field.offset;
                bytes[start..start + pattern.len()].copy_from_slice(pattern);
                assert_eq!(
                    T::validate_bytes(&bytes),
                    Err(field.error),
                    "field {} of value {index} set to {pattern:02x?}",
                    field.name,
                );
            }
        }
    }
}

#[test]
fn invalid_bool_and_char_bytes_are_rejected_in_every_field_and_value() {
    let votes = offset_of!(Record, votes);
    let record_fields = [
        Checked::bool("flag (first)", offset_of!(Record, flag)),
        Checked::char("letter", offset_of!(Record, letter)),
        Checked::bool("votes[0]", votes),
        Checked::bool("votes[1]", votes + 1),
        Checked::bool("last (last)", offset_of!(Record, last)),
    ];
    let records: Vec<Record> = (0..4).map(Record::sample).collect();
    assert_each_field_rejects(&records[..1], &record_fields);
    assert_each_field_rejects(&records, &record_fields);

    let pairs: Vec<Pair> = (0..3_u16).map(|i| Pair(i.to_unaligned(), true)).collect();
    assert_each_field_rejects(&pairs, &[Checked::bool("1", offset_of!(Pair, 1))]);

    let letters = ['x', 'y', 'z'].map(|c| Letter {
        value: c.to_unaligned(),
    });
    assert_each_field_rejects(&letters, &[Checked::char("value", 0)]);

    let flags = [Flag(false), Flag(true), Flag(false)];
    assert_each_field_rejects(&flags, &[Checked::bool("0", 0)]);

    let letters_at = offset_of!(Nested, letters);
    let nested_fields = [
        Checked::bool("head.1", offset_of!(Nested, head.1)),
        Checked::char("letters[0]", letters_at),
        Checked::char("letters[1]", letters_at + size_of::<Letter>()),
        Checked::bool("flag", offset_of!(Nested, flag)),
    ];
    let nested: Vec<Nested> = (0..3)
        .map(|i| Nested {
            head: pairs[i],
            letters: [letters[i], letters[2 - i]],
            flag: flags[i],
        })
        .collect();
    assert_each_field_rejects(&nested, &nested_fields);
}

#[test]
fn scalars_next_to_the_invalid_ranges_are_accepted() {
    for scalar in [0, 0xd7ff, 0xe000, 0xffff, 0x10_ffff] {
        let bytes = char_bytes(scalar);
        let parsed = Letter::parse_bytes(&bytes).unwrap();
        assert_eq!(u32::from(char::from_unaligned(parsed[0].value)), scalar);
    }
}

/// How the bytes of one field position are validated, written out here
/// independently of the runtime.
#[derive(Clone, Copy)]
enum Kind {
    Bool,
    Char,
}

impl Kind {
    fn accepts(self, bytes: &[u8]) -> bool {
        match self {
            Kind::Bool => bytes[0] <= 1,
            Kind::Char => {
                let scalar = u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0]);
                scalar <= 0x10_ffff && !(0xd800..=0xdfff).contains(&scalar)
            }
        }
    }

    fn error(self) -> UleError {
        match self {
            Kind::Bool => UleError::parse::<bool>(),
            Kind::Char => UleError::parse::<CharULE>(),
        }
    }
}

/// SplitMix64: deterministic, so a failure always reproduces.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }

    fn below(&mut self, bound: usize) -> usize {
        (self.next() % bound as u64) as usize
    }

    /// Mostly 0 and 1 (valid bools, small scalars), sometimes any byte, so
    /// that both accepted and rejected inputs are common.
    fn byte(&mut self) -> u8 {
        let r = self.next();
        if r.is_multiple_of(4) {
            (r >> 8) as u8
        } else {
            ((r >> 8) & 1) as u8
        }
    }
}

/// Random byte strings of whole and partial lengths. Validation must accept
/// exactly those of whole length whose every checked field is valid, report
/// the first invalid field (values in order, fields in order, `fields` being
/// sorted by offset), and an accepted string must read back through the same
/// bytes.
fn check_random_inputs<T: ULE>(fields: &[(usize, Kind)], seed: u64) {
    let size = size_of::<T>();
    let mut rng = Rng(seed);
    let (mut accepted, mut rejected) = (0, 0);
    for _ in 0..4000 {
        let mut len = rng.below(4) * size;
        if rng.below(8) == 0 {
            len += 1 + rng.below(size - 1);
        }
        let bytes: Vec<u8> = (0..len).map(|_| rng.byte()).collect();
        let expected = if !len.is_multiple_of(size) {
            Err(UleError::length::<T>(len))
        } else {
            let first_invalid = bytes.chunks_exact(size).find_map(|chunk| {
                fields
                    .iter()
                    .find(|&&(offset, kind)| !kind.accepts(&chunk[offset..]))
            });
            match first_invalid {
                Some(&(_, kind)) => Err(kind.error()),
                None => Ok(()),
            }
        };
        assert_eq!(T::validate_bytes(&bytes), expected, "input {bytes:02x?}");
        match expected {
            Ok(()) => {
                accepted += 1;
                let parsed = T::parse_bytes(&bytes).unwrap();
                assert_eq!(parsed.len(), len / size);
                assert_eq!(T::slice_as_bytes(parsed), &bytes[..]);
            }
            Err(err) if err.kind() == UleErrorKind::ParseError => rejected += 1,
            Err(_) => {}
        }
    }
    // Guards against a generator that drifted into testing one side only.
    assert!(
        accepted > 200 && rejected > 200,
        "accepted {accepted}, rejected {rejected}"
    );
}

#[test]
fn random_bytes_are_accepted_exactly_when_every_field_is_valid() {
    let votes = offset_of!(Record, votes);
    check_random_inputs::<Record>(
        &[
            (offset_of!(Record, flag), Kind::Bool),
            (offset_of!(Record, letter), Kind::Char),
            (votes, Kind::Bool),
            (votes + 1, Kind::Bool),
            (offset_of!(Record, last), Kind::Bool),
        ],
        1,
    );
    let letters = offset_of!(Nested, letters);
    check_random_inputs::<Nested>(
        &[
            (offset_of!(Nested, head.1), Kind::Bool),
            (letters, Kind::Char),
            (letters + size_of::<Letter>(), Kind::Char),
            (offset_of!(Nested, flag), Kind::Bool),
        ],
        2,
    );
    check_random_inputs::<Pair>(&[(offset_of!(Pair, 1), Kind::Bool)], 3);
}
