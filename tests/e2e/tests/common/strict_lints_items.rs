// Every macro, option and field kind, for the strict-lints test crates
// (tests/e2e/tests/strict_lints.rs and its edition 2024 twin). Public items
// at the crate root and crate-visible ones in a private module, so that
// `unreachable_pub` sees generated items of both kinds.

use std::borrow::Cow;

use kestvec::ule::{CharULE, RawBytesULE};
use kestvec::{KestVec, VarKestCow, VarKestVec};
use kestvec_derive::{make_ule, make_varule, VarULE, ULE};

/// A plain-bytes struct with named fields.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Point {
    /// Across.
    pub x: RawBytesULE<2>,
    /// Down.
    pub y: RawBytesULE<2>,
    /// Shown or not.
    pub visible: bool,
    /// A label.
    pub label: CharULE,
    /// Spare bytes.
    pub spare: [u8; 2],
}

/// A plain-bytes tuple struct of one field.
#[derive(ULE, Copy, Clone, Debug, PartialEq, Eq)]
#[repr(transparent)]
pub struct Flag(pub bool);

/// A dynamically sized struct ending in text.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Message {
    /// An id.
    pub id: RawBytesULE<4>,
    /// The text.
    pub text: str,
}

/// A dynamically sized tuple struct ending in a slice.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Numbers(pub bool, pub [RawBytesULE<2>]);

/// A dynamically sized struct that is only its tail.
#[derive(VarULE)]
#[repr(transparent)]
pub struct Flags(pub [bool]);

/// A byte enum with every option.
#[make_ule(ShapeULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Shape {
    /// A dot.
    Dot = 0,
    /// A line.
    Line = 1,
    /// A square.
    Square = 0x10,
}

/// A byte enum without ordering or map glue.
#[make_ule(ToneULE)]
#[kestvec::skip_derive(Ord, KestMapKV)]
#[kestvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
#[repr(u8)]
pub enum Tone {
    /// Low.
    Low = 2,
    /// High.
    High = 3,
}

/// A struct of every kind of sized field.
#[make_ule(MarkULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Mark {
    /// An integer.
    pub x: u16,
    /// A signed one.
    pub dy: i32,
    /// A flag.
    pub on: bool,
    /// A letter.
    pub letter: char,
    /// A byte enum.
    pub shape: Shape,
    /// An array.
    pub pair: [u8; 2],
}

/// A tuple struct without ordering or map glue.
#[make_ule(CountULE)]
#[kestvec::skip_derive(Ord, KestMapKV)]
#[kestvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
pub struct Count(pub u32);

/// A variable-length struct with a lifetime and every optional trait.
#[make_varule(PersonULE)]
#[kestvec::derive(Debug, Hash, Serialize, Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Person<'a> {
    /// An id.
    pub id: u32,
    /// A name.
    #[serde(borrow)]
    pub name: Cow<'a, str>,
}

/// Every borrowed and nested kind, behind an index of one format.
#[make_varule(RecordULE)]
#[kestvec::format(kestvec::vecs::Index32)]
#[kestvec::skip_derive(Ord)]
#[kestvec::derive(Debug)]
#[derive(Debug, PartialEq)]
pub struct Record<'a> {
    /// Borrowed text.
    pub title: &'a str,
    /// A sized field between the others.
    pub flag: bool,
    /// Borrowed bytes.
    pub data: &'a [u8],
    /// Bytes that may be owned.
    pub more: Cow<'a, [u8]>,
    /// A vector of sized values.
    pub counts: KestVec<'a, u16>,
    /// A vector of strings.
    pub names: VarKestVec<'a, str>,
    /// A borrowed or owned string.
    pub note: VarKestCow<'a, str>,
    /// A nested companion.
    #[kestvec::varule(PersonULE)]
    pub who: Person<'a>,
}

/// A tuple struct with one variable-length field.
#[make_varule(PairULE)]
#[kestvec::format(kestvec::vecs::Index8)]
#[kestvec::derive(Debug, Hash)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair<'a>(pub char, pub &'a str);

// A packed struct with an unsized field cannot derive `Debug`.
macro_rules! opaque_debug {
    ($($name:ty),*) => {
        $(
            impl std::fmt::Debug for $name {
                fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
                    f.write_str(stringify!($name))
                }
            }
        )*
    };
}
opaque_debug!(Message, Numbers, Flags, private::Tail);

mod private {
    use kestvec_derive::{make_ule, make_varule, VarULE, ULE};

    #[derive(ULE, Copy, Clone, Debug)]
    #[repr(C, packed)]
    pub(crate) struct Inner {
        pub(crate) a: u8,
        pub(crate) b: bool,
    }

    #[derive(VarULE)]
    #[repr(C, packed)]
    pub(crate) struct Tail {
        pub(crate) a: u8,
        pub(crate) rest: [u8],
    }

    #[make_ule(LevelULE)]
    #[kestvec::derive(Debug, Hash)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    #[repr(u8)]
    pub(crate) enum Level {
        Low = 0,
        High = 1,
    }

    #[make_ule(SpotULE)]
    #[kestvec::derive(Debug, Hash)]
    #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub(crate) struct Spot {
        pub(crate) at: u16,
        pub(crate) level: Level,
    }

    #[make_varule(EntryULE)]
    #[kestvec::format(kestvec::vecs::Index16)]
    #[kestvec::derive(Debug, Hash)]
    #[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub(crate) struct Entry<'a> {
        pub(crate) key: &'a str,
        pub(crate) spot: Spot,
        pub(crate) values: &'a [bool],
    }

    // Owned kinds, without a lifetime, every trait skipped that can be (no
    // conversion back, so no Debug either: out of reach of
    // `missing_debug_implementations`, which holds for public types only).
    #[make_varule(LabelULE)]
    #[kestvec::skip_derive(Ord, KestMapKV, ToOwned, From)]
    pub(crate) struct Label {
        // Owned text.
        pub(crate) text: String,
        // Boxed text.
        pub(crate) boxed: Box<str>,
        // Boxed bytes.
        pub(crate) parts: Box<[u8]>,
        // A vector.
        pub(crate) flags: Vec<bool>,
    }
}

/// Structs wide enough that each macro reads their fields in runs: the
/// fields listed, one byte each.
macro_rules! wide_items {
    ([$($field:ident)*]) => {
        /// A wide plain-bytes struct, one field under `#[cfg]`.
        #[derive(ULE, Copy, Clone, Debug)]
        #[repr(C, packed)]
        pub struct WidePlain {
            $(#[doc = "A byte."] pub $field: u8,)*
            /// Present in tests only.
            #[cfg(test)]
            pub extra: bool,
        }

        /// A wide plain-bytes tuple struct, one field under `#[cfg]`.
        #[derive(ULE, Copy, Clone, Debug)]
        #[repr(C, packed)]
        pub struct WideTuple($(#[doc = stringify!($field)] pub u8,)* #[cfg(test)] pub bool);

        /// A wide dynamically sized struct ending in text.
        #[allow(missing_debug_implementations)] // packed with a tail: no derive
        #[derive(VarULE)]
        #[repr(C, packed)]
        pub struct WideTailed {
            $(#[doc = "A byte."] pub $field: u8,)*
            /// The text.
            pub text: str,
        }

        /// A wide struct with text.
        #[make_varule(WideRecordULE)]
        #[kestvec::skip_derive(Ord)]
        #[kestvec::derive(Debug)]
        #[derive(Debug, PartialEq)]
        pub struct WideRecord<'a> {
            $(#[doc = "A byte."] pub $field: u8,)*
            /// The text.
            pub text: &'a str,
        }
    };
}

wide_items!([f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12 f13 f14 f15 f16 f17 f18 f19 f20 f21 f22 f23 f24 f25 f26 f27 f28 f29 f30 f31 f32 f33 f34 f35 f36 f37 f38 f39 f40 f41 f42 f43 f44 f45 f46 f47 f48 f49 f50 f51 f52 f53 f54 f55 f56 f57 f58 f59 f60 f61 f62 f63 f64 f65 f66 f67 f68 f69]);

#[test]
fn strict_items_round_trip() {
    use kestvec::ule::{encode_varule_to_box, AsULE, VarULE};

    let mark = Mark { x: 7, dy: -3, on: true, letter: 'é', shape: Shape::Square, pair: [1, 2] };
    assert_eq!(Mark::from_unaligned(mark.to_unaligned()), mark);
    let record = Record {
        title: "t",
        flag: true,
        data: &[1, 2],
        more: Cow::Borrowed(&[3]),
        counts: [4_u16, 5].into_iter().collect(),
        names: VarKestVec::from_elements(&["n"]),
        note: VarKestCow::from("note"),
        who: Person { id: 9, name: Cow::Borrowed("p") },
    };
    let boxed: Box<RecordULE> = encode_varule_to_box(&record);
    assert_eq!(Record::from(&*boxed), record);
    assert_eq!(format!("{boxed:?}"), format!("{record:?}"));
    let entry = private::Entry { key: "k", spot: private::Spot { at: 1, level: private::Level::High }, values: &[true] };
    let boxed: Box<private::EntryULE> = encode_varule_to_box(&entry);
    assert_eq!(private::Entry::from(&*boxed), entry);
    assert!(Message::parse_bytes(&[1, 0, 0, 0, b'h']).is_ok());
    assert!(<WidePlain as kestvec::ule::ULE>::parse_bytes(&[1; 71]).is_ok());
    assert!(<WideTuple as kestvec::ule::ULE>::parse_bytes(&[1; 71]).is_ok());
    assert!(WideTailed::parse_bytes(&[b'h'; 71]).is_ok());
}
