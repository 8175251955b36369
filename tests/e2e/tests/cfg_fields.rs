//! `#[cfg]` on the fields of `#[make_ule]` and `#[make_varule]` structs and
//! on the variants of `#[make_ule]` enums: the companion, its validator, its
//! conversions and its encoder follow the same condition, so a field or
//! variant whose `#[cfg]` is false is absent from the bytes too, and one
//! whose `#[cfg]` is true is there. (These are integration tests, so
//! `test` is set and `not(test)` is not.)

use std::borrow::Cow;

use kestvec::ule::{encode_varule_to_box, AsULE, VarULE, ULE};
use kestvec::KestVec;
use kestvec_derive::{make_ule, make_varule};

#[make_ule(ReadingULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Reading {
    pub id: u16,
    #[cfg(not(test))]
    pub missing: u64,
    #[cfg(test)]
    #[cfg(not(doc))]
    pub present: bool,
    pub last: u8,
}

#[make_ule(LevelULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
pub enum Level {
    Low = 0,
    #[cfg(not(test))]
    Missing = 1,
    #[cfg(test)]
    Present = 2,
    #[cfg(not(test))]
    Shared = 3,
    #[cfg(not(doc))]
    AlsoThree = 3,
}

#[make_varule(EntryULE)]
#[kestvec::derive(Debug)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Entry<'a> {
    #[cfg(not(test))]
    pub missing: u32,
    pub name: Cow<'a, str>,
    #[cfg(test)]
    pub present: u16,
    pub tags: &'a [u8],
}

#[test]
fn make_ule_struct_holds_exactly_the_configured_fields() {
    assert_eq!(core::mem::size_of::<ReadingULE>(), 4);
    let value = Reading {
        id: 0x0201,
        present: true,
        last: 9,
    };
    let stored: KestVec<Reading> = [value].into_iter().collect();
    assert_eq!(stored.as_bytes(), [1, 2, 1, 9]);
    let back = KestVec::<Reading>::parse_bytes(stored.as_bytes()).unwrap();
    assert_eq!(back.get(0), Some(value));
    // The configured bool is validated where it lies.
    assert!(ReadingULE::parse_bytes(&[1, 2, 2, 9]).is_err());
    assert_eq!(format!("{:?}", value.to_unaligned()), format!("{value:?}"));
}

#[test]
fn make_ule_enum_accepts_exactly_the_configured_variants() {
    assert_eq!(Level::new_from_u8(0), Some(Level::Low));
    assert_eq!(Level::new_from_u8(1), None);
    assert_eq!(Level::new_from_u8(2), Some(Level::Present));
    assert_eq!(Level::new_from_u8(3), Some(Level::AlsoThree));
    for byte in 4..=255 {
        assert_eq!(Level::new_from_u8(byte), None);
    }
    assert!(LevelULE::parse_bytes(&[0, 2, 3]).is_ok());
    assert!(LevelULE::parse_bytes(&[1]).is_err());
    assert_eq!(
        Level::from_unaligned(Level::Present.to_unaligned()),
        Level::Present
    );
}

#[test]
fn make_varule_encodes_exactly_the_configured_fields() {
    let entry = Entry {
        name: Cow::Borrowed("kest"),
        present: 0x0403,
        tags: &[7, 8],
    };
    let boxed: Box<EntryULE> = encode_varule_to_box(&entry);
    // The sized field first, then the index of two fields and their bytes.
    assert_eq!(boxed.as_bytes(), [3, 4, 4, 0, b'k', b'e', b's', b't', 7, 8]);
    let parsed = EntryULE::parse_bytes(boxed.as_bytes()).unwrap();
    assert_eq!(Entry::from(parsed), entry);
    assert_eq!(format!("{parsed:?}"), format!("{entry:?}"));
    assert!(EntryULE::parse_bytes(&boxed.as_bytes()[..3]).is_err());
}

/// The derives read a struct after rustc has configured it: a field whose
/// `#[cfg]` is false is gone, one whose `#[cfg]` is true keeps the
/// attribute (and the fields after a removed one are numbered without it),
/// and the layout proofs take the struct apart in either case (a tuple
/// struct with a tail by a braced pattern, since a tuple pattern cannot
/// carry attributes).
#[derive(kestvec_derive::VarULE)]
#[repr(C, packed)]
pub struct Tagged(
    pub u8,
    #[cfg(test)] pub bool,
    #[cfg(not(test))] pub u64,
    pub str,
);

#[derive(Clone, Copy, kestvec_derive::ULE)]
#[repr(C, packed)]
pub struct Pair(
    pub u8,
    #[cfg(test)] pub bool,
    #[cfg(not(test))] pub u64,
    pub u8,
);

#[test]
fn derives_read_the_configured_tuple_fields() {
    let tagged = Tagged::parse_bytes(&[9, 1, b'o', b'k']).unwrap();
    assert_eq!((tagged.0, tagged.1, &tagged.2), (9, true, "ok"));
    assert!(Tagged::parse_bytes(&[9, 2, b'o', b'k']).is_err());
    assert!(Tagged::parse_bytes(&[9]).is_err());
    let pairs = Pair::parse_bytes(&[1, 0, 2, 3, 1, 4]).unwrap();
    assert_eq!(pairs.len(), 2);
    assert!(Pair::parse_bytes(&[1, 2, 2]).is_err());
}
