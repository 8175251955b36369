//! Run-time behaviour of the companion types that `#[make_ule]` generates:
//! the byte enum's validator against every byte, struct round trips through
//! the companion and through a `KestVec`, and the ordering, hash and `Debug`
//! the options add.

use std::collections::hash_map::DefaultHasher;
use std::fmt::Debug;
use std::hash::{Hash, Hasher};

use kestvec::maps::KestMapKV;
use kestvec::ule::{AsULE, UleError, ULE};
use kestvec::{KestSlice, KestVec};
use kestvec_derive::make_ule;

/// Discriminants scattered over the byte range, written in every base and
/// with a suffix, declared out of order.
#[make_ule(SparseULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[repr(u8)]
pub enum Sparse {
    Top = 0xff,
    Zero = 0,
    Seven = 0x07,
    Answer = 42,
    High = 0x80,
    Nibble = 0b1111_0000,
    Octal = 0o11,
    Suffixed = 100u8,
    Grouped = 1_9,
    Upper = 0xA_B,
}

const SPARSE: [(Sparse, u8); 10] = [
    (Sparse::Top, 255),
    (Sparse::Zero, 0),
    (Sparse::Seven, 7),
    (Sparse::Answer, 42),
    (Sparse::High, 128),
    (Sparse::Nibble, 240),
    (Sparse::Octal, 9),
    (Sparse::Suffixed, 100),
    (Sparse::Grouped, 19),
    (Sparse::Upper, 0xab),
];

/// Without ordering, with `Hash` (which on an enum derives the byte's hash).
#[make_ule(SwitchULE)]
#[kestvec::skip_derive(Ord, KestMapKV)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum Switch {
    Off = 0,
    On = 1,
}

/// Named fields of every checked kind: `bool`, `char`, a make_ule enum,
/// and a multi-byte integer between them.
#[make_ule(ReadingULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Reading {
    pub flag: bool,
    pub id: u32,
    pub letter: char,
    pub kind: Sparse,
    pub level: i16,
}

#[make_ule(PairULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair(pub u16, pub bool);

/// One field, tuple and named: the companion is transparent.
#[make_ule(MetersULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Meters(pub u32);

#[make_ule(InitialULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Initial {
    pub letter: char,
}

/// Fields that are themselves make_ule structs and enums, and an array.
/// Its ordering goes through the converted-back values, so a field order
/// that differs from the byte order shows.
#[make_ule(OuterULE)]
#[kestvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Outer {
    pub pair: Pair,
    pub kind: Sparse,
    pub meters: Meters,
    pub initial: Initial,
    pub tail: [i8; 2],
}

/// A small deterministic generator, so failures reproduce.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 = self
            .0
            .wrapping_mul(6_364_136_223_846_793_005)
            .wrapping_add(1_442_695_040_888_963_407);
        self.0 >> 16
    }
    fn pick<T: Copy>(&mut self, items: &[T]) -> T {
        items[self.next() as usize % items.len()]
    }
    fn char(&mut self) -> char {
        self.pick(&[
            '\0',
            'a',
            'é',
            '€',
            '😀',
            '\u{d7ff}',
            '\u{e000}',
            '\u{10ffff}',
        ])
    }
    fn sparse(&mut self) -> Sparse {
        self.pick(&SPARSE).0
    }
    fn reading(&mut self) -> Reading {
        Reading {
            flag: self.next().is_multiple_of(2),
            id: self.next() as u32,
            letter: self.char(),
            kind: self.sparse(),
            level: self.next() as i16,
        }
    }
    fn outer(&mut self) -> Outer {
        Outer {
            pair: Pair(self.next() as u16 % 4, self.next().is_multiple_of(2)),
            kind: self.sparse(),
            meters: Meters(self.next() as u32 % 3 * 0x0101_0101),
            initial: Initial {
                letter: self.char(),
            },
            tail: [self.next() as i8, -1],
        }
    }
}

#[test]
fn the_enum_companion_accepts_exactly_the_declared_bytes() {
    for byte in 0..=255_u8 {
        let declared = SPARSE.iter().find(|(_, value)| *value == byte).map(|p| p.0);
        let validated = SparseULE::validate_bytes(&[byte]);
        match declared {
            Some(variant) => {
                assert_eq!(validated, Ok(()), "byte {byte}");
                assert_eq!(Sparse::new_from_u8(byte), Some(variant), "byte {byte}");
                assert_eq!(variant as u8, byte);
                let stored = SparseULE::parse_bytes(&[byte]).unwrap()[0];
                assert!(stored == variant.to_unaligned());
                assert_eq!(Sparse::from_unaligned(stored), variant);
            }
            None => {
                assert_eq!(
                    validated,
                    Err(UleError::parse::<SparseULE>()),
                    "byte {byte}"
                );
                assert_eq!(Sparse::new_from_u8(byte), None, "byte {byte}");
            }
        }
    }
    // A run is checked byte by byte; one bad byte anywhere rejects it.
    let all: Vec<u8> = SPARSE.iter().map(|p| p.1).collect();
    assert_eq!(SparseULE::parse_bytes(&all).unwrap().len(), all.len());
    for position in 0..all.len() {
        let mut bad = all.clone();
        bad[position] = 1;
        assert!(SparseULE::validate_bytes(&bad).is_err());
    }
    assert_eq!(SparseULE::validate_bytes(&[]), Ok(()));
    assert_eq!(Switch::new_from_u8(1), Some(Switch::On));
    assert_eq!(Switch::new_from_u8(2), None);
}

#[test]
fn enum_companions_order_as_their_discriminants_and_hash_their_byte() {
    for (a, x) in SPARSE {
        for (b, y) in SPARSE {
            assert_eq!(a.to_unaligned().cmp(&b.to_unaligned()), x.cmp(&y));
            assert_eq!(a.to_unaligned() == b.to_unaligned(), x == y);
        }
    }
    assert_eq!(hash_of(&Switch::On.to_unaligned()), hash_of(&SwitchULE(1)));
    assert_eq!(format!("{:?}", Switch::On.to_unaligned()), "On");
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

/// Converts each value to its companion and back, and through bytes at an
/// odd address and a `KestVec`, borrowed and owned.
fn assert_round_trip<T>(values: &[T])
where
    T: AsULE + PartialEq + Debug,
    T::ULE: PartialEq,
{
    for &value in values {
        assert_eq!(T::from_unaligned(value.to_unaligned()), value);
    }
    let owned = KestVec::from_elements(values);
    assert_eq!(owned.to_vec(), values);
    let mut buffer = vec![0xaa_u8];
    buffer.extend_from_slice(owned.as_bytes());
    let borrowed = KestVec::<T>::parse_bytes(&buffer[1..]).expect("written bytes validate");
    assert!(borrowed.is_borrowed());
    assert_eq!(borrowed.to_vec(), values);
    assert_eq!(borrowed, owned);
    let companions = T::ULE::parse_bytes(&buffer[1..]).unwrap();
    assert_eq!(companions.len(), values.len());
    assert_eq!(
        companions.first().copied().map(T::from_unaligned).as_ref(),
        values.first()
    );
}

#[test]
fn structs_round_trip_through_their_companions_and_a_kestvec() {
    let mut rng = Rng(7);
    let readings: Vec<Reading> = (0..200).map(|_| rng.reading()).collect();
    assert_round_trip(&readings);
    let outers: Vec<Outer> = (0..200).map(|_| rng.outer()).collect();
    assert_round_trip(&outers);
    assert_round_trip(&[Pair(0, false), Pair(0xfffe, true)]);
    assert_round_trip(&[Meters(0), Meters(u32::MAX)]);
    assert_round_trip(&[Initial { letter: '€' }]);

    assert_eq!(size_of::<ReadingULE>(), 1 + 4 + 3 + 1 + 2);
    assert_eq!(size_of::<OuterULE>(), 3 + 1 + 4 + 3 + 2);
    assert_eq!(size_of::<MetersULE>(), 4);
    assert_eq!(align_of::<OuterULE>(), 1);
}

#[test]
fn struct_companions_reject_an_invalid_field_anywhere() {
    let reading = Reading {
        flag: true,
        id: 0x0403_0201,
        letter: 'a',
        kind: Sparse::Answer,
        level: -2,
    };
    let good = ReadingULE::slice_as_bytes(&[reading.to_unaligned()]).to_vec();
    assert_eq!(good, [1, 1, 2, 3, 4, b'a', 0, 0, 42, 0xfe, 0xff]);
    // The bool, the char (a surrogate, then past the last scalar value) and
    // the enum, each made invalid in place, in the second value of three.
    for (at, bytes) in [
        (0, &[2][..]),
        (5, &[0x00, 0xd8, 0x00]),
        (5, &[0x00, 0x00, 0x11]),
        (8, &[43]),
    ] {
        let mut input = good.repeat(3);
        input[good.len() + at..][..bytes.len()].copy_from_slice(bytes);
        assert!(ReadingULE::validate_bytes(&input).is_err(), "{input:?}");
        assert!(KestVec::<Reading>::parse_bytes(&input).is_err());
    }
    assert_eq!(
        ReadingULE::validate_bytes(&good[1..]),
        Err(UleError::length::<ReadingULE>(good.len() - 1))
    );
    // Inside a nested companion: the pair's bool, the enum after it.
    let outer = Outer {
        pair: Pair(1, true),
        kind: Sparse::Zero,
        meters: Meters(3),
        initial: Initial { letter: 'k' },
        tail: [0, 0],
    };
    let bytes = OuterULE::slice_as_bytes(&[outer.to_unaligned()]).to_vec();
    for at in [2, 3] {
        let mut bad = bytes.clone();
        bad[at] = 5;
        assert!(OuterULE::validate_bytes(&bad).is_err(), "{bad:?}");
    }
}

#[test]
fn struct_companions_order_as_their_values() {
    let mut rng = Rng(11);
    let outers: Vec<Outer> = (0..300).map(|_| rng.outer()).collect();
    for pair in outers.windows(2) {
        let (a, b) = (pair[0], pair[1]);
        let (ua, ub) = (a.to_unaligned(), b.to_unaligned());
        assert_eq!(ua.cmp(&ub), a.cmp(&b), "{a:?} {b:?}");
        assert_eq!(ua.partial_cmp(&ub), Some(a.cmp(&b)));
        assert_eq!(ua == ub, a == b);
    }
    // Little-endian bytes order differently from the values: 0x0100 > 0x00ff.
    let (low, high) = (Meters(0xff), Meters(0x100));
    assert!(
        MetersULE::slice_as_bytes(&[low.to_unaligned()])
            > MetersULE::slice_as_bytes(&[high.to_unaligned()])
    );
    assert!(low.to_unaligned() < high.to_unaligned());
    let mut sorted: Vec<ReadingULE> = (0..100).map(|_| rng.reading().to_unaligned()).collect();
    sorted.sort();
    let values: Vec<Reading> = sorted.iter().map(|&u| Reading::from_unaligned(u)).collect();
    assert!(values.windows(2).all(|w| w[0] <= w[1]));
}

#[test]
fn hash_and_debug_follow_the_options() {
    let mut rng = Rng(3);
    for _ in 0..50 {
        let reading = rng.reading();
        let stored = reading.to_unaligned();
        // Derived `Hash` for a `[u8]` writes its length first; the companion
        // writes its bytes alone, in one `write`.
        let mut bytes_hasher = DefaultHasher::new();
        bytes_hasher.write(ReadingULE::slice_as_bytes(&[stored]));
        assert_eq!(hash_of(&stored), bytes_hasher.finish());
        assert_eq!(format!("{stored:?}"), format!("{reading:?}"));
        assert_eq!(format!("{stored:#?}"), format!("{reading:#?}"));
    }
    let outer = rng.outer();
    assert_eq!(format!("{:?}", outer.to_unaligned()), format!("{outer:?}"));
}

/// Generic code finds the containers of a type through `KestMapKV`.
fn store<'a, T>(values: &[T]) -> <T as KestMapKV<'a>>::Container
where
    T: KestMapKV<'a, Container = KestVec<'a, T>, GetType = T::ULE, OwnedType = T> + AsULE,
{
    KestVec::from_elements(values)
}

#[test]
fn map_glue_names_kestvec_and_the_companion() {
    let readings = store(&[Reading {
        flag: false,
        id: 9,
        letter: 'z',
        kind: Sparse::Top,
        level: 0,
    }]);
    let slice: &KestSlice<Reading> = &readings;
    assert_eq!(slice.get(0).map(|r| r.id), Some(9));
    let kinds = store(&[Sparse::High, Sparse::Zero]);
    assert_eq!(
        kinds.iter().collect::<Vec<_>>(),
        [Sparse::High, Sparse::Zero]
    );
    assert_eq!(store(&[Meters(5)]).get(0), Some(Meters(5)));
}

/// In the enum's own module safe code can build the companion from any
/// byte; converting one that is no discriminant must not produce an invalid
/// enum value.
#[test]
fn a_companion_holding_no_discriminant_never_becomes_an_enum_value() {
    // The expected panics would print 246 messages.
    let hook = std::panic::take_hook();
    std::panic::set_hook(Box::new(|_| {}));
    for byte in 0..=255_u8 {
        let converted = std::panic::catch_unwind(|| Sparse::from_unaligned(SparseULE(byte)));
        match SPARSE.iter().find(|(_, value)| *value == byte) {
            Some((variant, _)) => assert_eq!(converted.ok(), Some(*variant)),
            None => assert!(converted.is_err(), "byte {byte} became a Sparse"),
        }
    }
    std::panic::set_hook(hook);
}
