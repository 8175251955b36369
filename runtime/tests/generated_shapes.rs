//! The runtime against the code the macros generate.
//!
//! The items below are written out by hand exactly as `#[derive(ULE)]` and
//! `#[make_ule]` expand them (paths rooted at `kestvec`, the same trait
//! calls, the same derives on packed companions), so this file fails to
//! compile when the runtime stops offering what those expansions use, and
//! its tests check that the expansions behave on real bytes. (The lint
//! attributes of the expansions are written as `allow` here: whether they
//! fit is a question for the macros' own tests, not the runtime's.)

use kestvec::ule::{AsULE, CharULE, RawBytesULE, UleError, ULE};

/// A plain-bytes struct with one field of each kind of unaligned form.
#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq, Debug)]
struct Mixed {
    small: u8,
    tag: [u8; 3],
    flag: bool,
    wide: RawBytesULE<2>,
    letter: CharULE,
}

// What `#[derive(ULE)]` expands to for `Mixed`.
// SAFETY: `Mixed` is packed and made of ULE fields, each validated by its
// own type over its own byte range.
unsafe impl kestvec::ule::ULE for Mixed {
    #[inline]
    fn validate_bytes(bytes_all: &[u8]) -> Result<(), kestvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<Mixed>();
        #[allow(clippy::modulo_one)]
        if bytes_all.len() % SIZE != 0 {
            return Err(kestvec::ule::UleError::length::<Self>(bytes_all.len()));
        }
        #[allow(clippy::indexing_slicing)]
        for bytes_one in bytes_all.chunks_exact(SIZE) {
            const ZERO: usize = 0;
            const SIZE_0: usize = ::core::mem::size_of::<u8>();
            const OFFSET_0: usize = ZERO + SIZE_0;
            if let Some(bytes) = bytes_one.get(ZERO..ZERO + SIZE_0) {
                <u8 as kestvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(kestvec::ule::UleError::parse::<Self>());
            }
            const SIZE_1: usize = ::core::mem::size_of::<[u8; 3]>();
            const OFFSET_1: usize = OFFSET_0 + SIZE_1;
            if let Some(bytes) = bytes_one.get(OFFSET_0..OFFSET_0 + SIZE_1) {
                <[u8; 3] as kestvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(kestvec::ule::UleError::parse::<Self>());
            }
            const SIZE_2: usize = ::core::mem::size_of::<bool>();
            const OFFSET_2: usize = OFFSET_1 + SIZE_2;
            if let Some(bytes) = bytes_one.get(OFFSET_1..OFFSET_1 + SIZE_2) {
                <bool as kestvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(kestvec::ule::UleError::parse::<Self>());
            }
            const SIZE_3: usize = ::core::mem::size_of::<RawBytesULE<2>>();
            const OFFSET_3: usize = OFFSET_2 + SIZE_3;
            if let Some(bytes) = bytes_one.get(OFFSET_2..OFFSET_2 + SIZE_3) {
                <RawBytesULE<2> as kestvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(kestvec::ule::UleError::parse::<Self>());
            }
            const SIZE_4: usize = ::core::mem::size_of::<CharULE>();
            const OFFSET_4: usize = OFFSET_3 + SIZE_4;
            if let Some(bytes) = bytes_one.get(OFFSET_3..OFFSET_3 + SIZE_4) {
                <CharULE as kestvec::ule::ULE>::validate_bytes(bytes)?;
            } else {
                return Err(kestvec::ule::UleError::parse::<Self>());
            }
            debug_assert_eq!(OFFSET_4, SIZE);
        }
        Ok(())
    }
}

/// 10 bytes: small, tag, flag, wide (LE), letter (LE).
const GOOD: [u8; 10] = [7, b'a', b'b', b'c', 1, 0x34, 0x12, 0xac, 0x20, 0x00];

#[test]
fn derived_validator_accepts_valid_records_and_reads_them_in_place() {
    let mut two = GOOD.to_vec();
    two.extend_from_slice(&[0, 0, 0, 0, 0, 0xff, 0xff, b'z', 0, 0]);
    let records = Mixed::parse_bytes(&two).unwrap();
    assert_eq!(records.len(), 2);
    let first = records[0];
    assert_eq!(first.small, 7);
    assert_eq!(first.tag, *b"abc");
    assert!({ first.flag });
    assert_eq!({ first.wide }.as_unsigned_int(), 0x1234);
    assert_eq!({ first.letter }.to_char(), '€');
    assert_eq!({ records[1].wide }.as_signed_int(), -1);
    assert_eq!(Mixed::slice_as_bytes(records), &two[..]);
    assert_eq!(Mixed::parse_bytes(&[]).map(<[_]>::len), Ok(0));
}

#[test]
fn derived_validator_rejects_bad_fields_and_lengths() {
    let mut bad_flag = GOOD;
    bad_flag[4] = 2;
    let mut surrogate = GOOD;
    surrogate[7..].copy_from_slice(&[0x00, 0xd8, 0x00]);
    let mut too_large = GOOD;
    too_large[7..].copy_from_slice(&[0x00, 0x00, 0x11]);
    let cases: [(&[u8], UleError); 5] = [
        (&bad_flag, UleError::parse::<bool>()),
        (&surrogate, UleError::parse::<CharULE>()),
        (&too_large, UleError::parse::<CharULE>()),
        (&GOOD[..7], UleError::length::<Mixed>(7)),
        (&[0; 11], UleError::length::<Mixed>(11)),
    ];
    for (bytes, expected) in cases {
        assert_eq!(Mixed::parse_bytes(bytes), Err(expected));
    }
    // A bad second record is found too.
    let mut two = GOOD.to_vec();
    two.extend_from_slice(&bad_flag);
    assert_eq!(Mixed::validate_bytes(&two), Err(UleError::parse::<bool>()));
}

/// A user struct as `#[make_ule(PointULE)]` sees it.
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Point {
    x: u32,
    y: i16,
    tags: [u16; 3],
    mark: char,
    on: bool,
    raw: [u8; 2],
}

// What `#[make_ule(PointULE)]` expands to, in its order.
impl kestvec::ule::AsULE for Point {
    type ULE = PointULE;
    fn to_unaligned(self) -> Self::ULE {
        PointULE {
            x: <u32 as kestvec::ule::AsULE>::to_unaligned(self.x),
            y: <i16 as kestvec::ule::AsULE>::to_unaligned(self.y),
            tags: <[u16; 3] as kestvec::ule::AsULE>::to_unaligned(self.tags),
            mark: <char as kestvec::ule::AsULE>::to_unaligned(self.mark),
            on: <bool as kestvec::ule::AsULE>::to_unaligned(self.on),
            raw: <[u8; 2] as kestvec::ule::AsULE>::to_unaligned(self.raw),
        }
    }
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        Self {
            x: <u32 as kestvec::ule::AsULE>::from_unaligned(unaligned.x),
            y: <i16 as kestvec::ule::AsULE>::from_unaligned(unaligned.y),
            tags: <[u16; 3] as kestvec::ule::AsULE>::from_unaligned(unaligned.tags),
            mark: <char as kestvec::ule::AsULE>::from_unaligned(unaligned.mark),
            on: <bool as kestvec::ule::AsULE>::from_unaligned(unaligned.on),
            raw: <[u8; 2] as kestvec::ule::AsULE>::from_unaligned(unaligned.raw),
        }
    }
}

#[repr(C, packed)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[doc = "[`ULE`](kestvec::ule::ULE) type for [`Point`]"]
#[allow(missing_docs)]
struct PointULE {
    x: <u32 as kestvec::ule::AsULE>::ULE,
    y: <i16 as kestvec::ule::AsULE>::ULE,
    tags: <[u16; 3] as kestvec::ule::AsULE>::ULE,
    mark: <char as kestvec::ule::AsULE>::ULE,
    on: <bool as kestvec::ule::AsULE>::ULE,
    raw: <[u8; 2] as kestvec::ule::AsULE>::ULE,
}

// The companion's `ULE` impl, abbreviated to a loop over the field types:
// the derived validator above already shows the full per-field shape.
// SAFETY: `PointULE` is packed and made of ULE fields, each validated by its
// own type over its own byte range.
unsafe impl kestvec::ule::ULE for PointULE {
    #[inline]
    fn validate_bytes(bytes_all: &[u8]) -> Result<(), kestvec::ule::UleError> {
        const SIZE: usize = ::core::mem::size_of::<PointULE>();
        if bytes_all.len() % SIZE != 0 {
            return Err(kestvec::ule::UleError::length::<Self>(bytes_all.len()));
        }
        for bytes_one in bytes_all.chunks_exact(SIZE) {
            let (x, rest) = bytes_one.split_at(4);
            let (y, rest) = rest.split_at(2);
            let (tags, rest) = rest.split_at(6);
            let (mark, rest) = rest.split_at(3);
            let (on, raw) = rest.split_at(1);
            <<u32 as AsULE>::ULE as ULE>::validate_bytes(x)?;
            <<i16 as AsULE>::ULE as ULE>::validate_bytes(y)?;
            <<[u16; 3] as AsULE>::ULE as ULE>::validate_bytes(tags)?;
            <<char as AsULE>::ULE as ULE>::validate_bytes(mark)?;
            <<bool as AsULE>::ULE as ULE>::validate_bytes(on)?;
            <<[u8; 2] as AsULE>::ULE as ULE>::validate_bytes(raw)?;
        }
        Ok(())
    }
}

impl core::cmp::PartialOrd for PointULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}

impl core::cmp::Ord for PointULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Point as kestvec::ule::AsULE>::from_unaligned(*self);
        let other = <Point as kestvec::ule::AsULE>::from_unaligned(*other);
        <Point as core::cmp::Ord>::cmp(&this, &other)
    }
}

#[allow(clippy::derived_hash_with_manual_eq)]
impl core::hash::Hash for PointULE {
    fn hash<H>(&self, state: &mut H)
    where
        H: core::hash::Hasher,
    {
        state.write(<PointULE as kestvec::ule::ULE>::slice_as_bytes(&[*self]));
    }
}

fn sample_points() -> [Point; 3] {
    [
        Point {
            x: 1,
            y: -1,
            tags: [1, 2, 3],
            mark: 'a',
            on: false,
            raw: [0, 0],
        },
        Point {
            x: 1,
            y: 5,
            tags: [0; 3],
            mark: '😀',
            on: true,
            raw: [9, 8],
        },
        Point {
            x: u32::MAX,
            y: i16::MIN,
            tags: [u16::MAX; 3],
            mark: char::MAX,
            on: true,
            raw: [255; 2],
        },
    ]
}

#[test]
fn companion_round_trips_through_bytes() {
    assert_eq!(core::mem::size_of::<PointULE>(), 4 + 2 + 6 + 3 + 1 + 2);
    assert_eq!(core::mem::align_of::<PointULE>(), 1);
    let stored: Vec<PointULE> = sample_points().iter().map(|p| p.to_unaligned()).collect();
    let bytes = PointULE::slice_as_bytes(&stored);
    // The layout is the fields' little-endian forms, in declaration order.
    assert_eq!(
        &bytes[..18],
        [1, 0, 0, 0, 0xff, 0xff, 1, 0, 2, 0, 3, 0, b'a', 0, 0, 0, 0, 0]
    );
    // Read back from an odd address inside a larger buffer.
    let mut buffer = vec![0xee];
    buffer.extend_from_slice(bytes);
    let parsed = PointULE::parse_bytes(&buffer[1..]).unwrap();
    let back: Vec<Point> = parsed.iter().map(|u| Point::from_unaligned(*u)).collect();
    assert_eq!(back, sample_points());
}

#[test]
fn companion_equality_order_and_hash_follow_the_generated_items() {
    use std::collections::hash_map::DefaultHasher;
    use std::hash::{Hash, Hasher};

    let points = sample_points();
    let stored = points.map(Point::to_unaligned);
    for (i, a) in stored.iter().enumerate() {
        for (j, b) in stored.iter().enumerate() {
            assert_eq!(a == b, i == j);
            assert_eq!(a.cmp(b), points[i].cmp(&points[j]));
        }
    }
    let hash = |v: &PointULE| {
        let mut h = DefaultHasher::new();
        v.hash(&mut h);
        h.finish()
    };
    assert_eq!(hash(&stored[1]), hash(&points[1].to_unaligned()));
    assert_ne!(hash(&stored[0]), hash(&stored[1]));
}

#[test]
fn companion_rejects_invalid_field_bytes() {
    let good = PointULE::slice_as_bytes(&[sample_points()[1].to_unaligned()]).to_vec();
    let mut surrogate = good.clone();
    surrogate[12..15].copy_from_slice(&[0xff, 0xdf, 0x00]);
    let mut bad_bool = good.clone();
    bad_bool[15] = 0x80;
    assert_eq!(
        PointULE::validate_bytes(&surrogate),
        Err(UleError::parse::<CharULE>())
    );
    assert_eq!(
        PointULE::validate_bytes(&bad_bool),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(
        PointULE::validate_bytes(&good[1..]),
        Err(UleError::length::<PointULE>(good.len() - 1))
    );
}

/// A user enum as `#[make_ule(ColorULE)]` sees it.
#[derive(Copy, Clone, PartialEq, Eq, Debug)]
#[repr(u8)]
enum Color {
    Red = 0,
    Green = 1,
    Blue = 5,
}

#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Ord, PartialOrd)]
#[doc = "[`ULE`](kestvec::ule::ULE) type for Color"]
struct ColorULE(u8);

// SAFETY: one byte, accepted only when it is a discriminant of `Color`.
unsafe impl kestvec::ule::ULE for ColorULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), kestvec::ule::UleError> {
        for byte in bytes {
            match *byte {
                0u8 | 1u8 | 5u8 => {}
                _ => return Err(kestvec::ule::UleError::parse::<Self>()),
            }
        }
        Ok(())
    }
}

impl kestvec::ule::AsULE for Color {
    type ULE = ColorULE;
    fn to_unaligned(self) -> Self::ULE {
        ColorULE(self as u8)
    }
    fn from_unaligned(other: Self::ULE) -> Self {
        // SAFETY: a `ColorULE` holds a discriminant of `Color`.
        unsafe { ::core::mem::transmute::<u8, Self>(other.0) }
    }
}

impl Color {
    /// Attempt to construct the value from its corresponding integer,
    /// returning `None` if not possible
    pub(crate) fn new_from_u8(value: u8) -> Option<Self> {
        if <ColorULE as kestvec::ule::ULE>::validate_bytes(&[value]).is_ok() {
            Some(kestvec::ule::AsULE::from_unaligned(ColorULE(value)))
        } else {
            None
        }
    }
}

#[test]
fn enum_companion_accepts_only_discriminants() {
    for byte in 0..=u8::MAX {
        let expected = match byte {
            0 => Some(Color::Red),
            1 => Some(Color::Green),
            5 => Some(Color::Blue),
            _ => None,
        };
        assert_eq!(Color::new_from_u8(byte), expected, "byte {byte}");
    }
    let colors = ColorULE::parse_bytes(&[5, 0, 1]).unwrap();
    let back: Vec<Color> = colors.iter().map(|c| Color::from_unaligned(*c)).collect();
    assert_eq!(back, [Color::Blue, Color::Red, Color::Green]);
    assert_eq!(
        ColorULE::validate_bytes(&[0, 2]),
        Err(UleError::parse::<ColorULE>())
    );
}
