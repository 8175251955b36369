//! Run-time behaviour of the companions that `#[make_varule]` generates:
//! round trips through the encoder, the validator, the getters and the
//! conversions back, for one variable-length field and for several (every
//! index format), for named and tuple structs, borrowed and owned fields and
//! a nested companion; the validator against corrupted bytes; and the trait
//! implementations (byte equality and hash, the struct's own ordering,
//! `Debug`, `ToOwned`, the map glue).

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::collections::BTreeSet;
use std::hash::{Hash, Hasher};
use std::marker::PhantomData;

use kestvec::maps::KestMapKV;
use kestvec::ule::{
    encode_varule_to_box, AsULE, EncodeAsVarULE, MultiFieldsULE, RawBytesULE, UleError, VarULE,
};
use kestvec::vecs::{Index32, Index8};
use kestvec::{KestFrom, KestVec, VarKestCow, VarKestSlice, VarKestVec};
use kestvec_derive::make_varule;

// `Person` and `PersonULE`: one variable-length field, every optional trait.
include!("common/person.rs");

/// Variable-length fields spread among the sized ones, one of them a nested
/// companion; a narrow index.
#[make_varule(RecordULE)]
#[kestvec::format(kestvec::vecs::Index8)]
#[kestvec::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Record<'data> {
    pub title: &'data str,
    pub tag: u16,
    pub data: &'data [u8],
    pub notes: VarKestVec<'data, str>,
    #[kestvec::varule(PersonULE)]
    pub who: Person<'data>,
}

/// A tuple struct with the default index and the default derives: a
/// `KestVec` of integers orders as a slice of them.
#[make_varule(PairULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair<'a>(
    pub u8,
    pub &'a str,
    pub KestVec<'a, u32>,
    pub VarKestCow<'a, [u8]>,
    pub Cow<'a, [u8]>,
);

/// Owned fields and no lifetime: no `KestFrom`, so no ordering either.
#[make_varule(LabelULE)]
#[kestvec::format(kestvec::vecs::Index32)]
#[kestvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Label {
    pub text: String,
    pub code: char,
    pub parts: Box<[u8]>,
    pub flags: Vec<bool>,
    pub short: Box<str>,
}

/// A lifetime, but an owned field: still no `KestFrom`, and no error.
#[make_varule(NoteULE)]
#[kestvec::skip_derive(Ord, From)]
pub struct Note<'a> {
    pub text: &'a str,
    pub extra: String,
}

/// Only a variable-length field: a transparent companion.
#[make_varule(WordULE)]
#[kestvec::skip_derive(From)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Word<'a>(pub &'a str);

/// A fixed-size value that carries a lifetime, with a byte form for every
/// lifetime.
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Id<'a> {
    pub raw: u32,
    pub origin: PhantomData<&'a str>,
}

impl AsULE for Id<'_> {
    type ULE = RawBytesULE<4>;
    fn to_unaligned(self) -> RawBytesULE<4> {
        self.raw.to_unaligned()
    }
    fn from_unaligned(unaligned: RawBytesULE<4>) -> Self {
        Id {
            raw: u32::from_unaligned(unaligned),
            origin: PhantomData,
        }
    }
}

/// Fixed-size fields whose types name the struct's lifetime, in single and
/// multi mode, with every conversion and trait.
#[make_varule(TaggedULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Tagged<'a> {
    pub id: Id<'a>,
    pub ids: [Id<'a>; 2],
    pub name: &'a str,
}

#[make_varule(TaggedPairULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct TaggedPair<'a>(pub Id<'a>, pub &'a str, pub Cow<'a, str>);

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn person(id: u32, name: &str) -> Person<'_> {
    Person {
        id,
        name: Cow::Borrowed(name),
    }
}

/// Encodes `value` through both encoders and `encode_varule_to_box`, checks
/// that they agree and that the companion accepts the bytes.
fn encode<S, V>(value: &S) -> Vec<u8>
where
    S: EncodeAsVarULE<V>,
    for<'r> &'r S: EncodeAsVarULE<V>,
    V: VarULE + ?Sized,
{
    let mut bytes = vec![0xaa; value.encode_var_ule_len()];
    value.encode_var_ule_write(&mut bytes);
    let mut by_ref = vec![0x55; (&value).encode_var_ule_len()];
    (&value).encode_var_ule_write(&mut by_ref);
    assert_eq!(bytes, by_ref);
    let boxed: Box<V> = encode_varule_to_box(value);
    assert_eq!(boxed.as_bytes(), bytes);
    assert!(V::parse_bytes(&bytes).is_ok());
    bytes
}

#[test]
fn single_field_struct_round_trips_and_borrows() {
    let ada = person(0x0102_0304, "Ada Lovelace");
    let bytes = encode::<_, PersonULE>(&ada);
    assert_eq!(bytes[..4], [4, 3, 2, 1]);
    assert_eq!(&bytes[4..], b"Ada Lovelace");

    let view = PersonULE::parse_bytes(&bytes).unwrap();
    assert_eq!(core::mem::size_of_val(view), bytes.len());
    assert_eq!(&view.name, "Ada Lovelace");
    let back = Person::from(view);
    assert_eq!(back, ada);
    assert!(matches!(back.name, Cow::Borrowed(name) if name.as_ptr() == bytes[4..].as_ptr()));
    assert_eq!(Person::kest_from(view), ada);

    let owned: Box<PersonULE> = view.to_owned();
    assert_eq!(&*owned, view);
    assert_eq!(hash_of(&*owned), hash_of(view));
    // The bytes, in one write.
    let mut hasher = DefaultHasher::new();
    hasher.write(&bytes);
    assert_eq!(hash_of(view), hasher.finish());
    assert_eq!(format!("{view:?}"), format!("{ada:?}"));
    let nobody = person(7, "");
    assert_eq!(
        Person::from(&*encode_varule_to_box::<_, PersonULE>(&nobody)),
        nobody
    );

    let word = Word("only");
    let bytes = encode::<_, WordULE>(&word);
    assert_eq!(bytes, b"only");
    let view = WordULE::parse_bytes(&bytes).unwrap();
    assert_eq!(Word::kest_from(view), word);
    assert!(WordULE::parse_bytes(&[0xff]).is_err());
}

#[test]
fn multi_field_struct_round_trips_every_field_kind() {
    let record = Record {
        title: "Notes",
        tag: 0xbeef,
        data: &[9, 8, 7],
        notes: VarKestVec::from_elements(&["first", "", "third"]),
        who: person(42, "Grace"),
    };
    let bytes = encode::<_, RecordULE>(&record);
    let view = RecordULE::parse_bytes(&bytes).unwrap();
    assert_eq!(({ view.tag }).as_unsigned_int(), 0xbeef);
    assert_eq!(view.title(), "Notes");
    assert_eq!(view.data(), [9, 8, 7]);
    assert_eq!(
        view.notes().iter().collect::<Vec<_>>(),
        ["first", "", "third"]
    );
    assert_eq!(Person::from(view.who()), record.who);

    let back = Record::from(view);
    assert_eq!(back, record);
    // Everything variable-length borrows from `bytes`.
    let within = |p: *const u8| bytes.as_ptr_range().contains(&p);
    assert!(within(back.title.as_ptr()) && within(back.data.as_ptr()));
    assert!(back.notes.is_borrowed() && within(back.notes.as_bytes().as_ptr()));
    assert!(matches!(back.who.name, Cow::Borrowed(name) if within(name.as_ptr())));
    assert_eq!(format!("{view:?}"), format!("{record:?}"));
    assert_eq!(&*view.to_owned(), view);
}

#[test]
fn tuple_struct_round_trips_kest_vec_and_cow_fields() {
    let value = Pair(
        3,
        "tuple",
        KestVec::from_elements(&[1_u32, 0xdead_beef]),
        VarKestCow::from_encodeable(&vec![5_u8, 6]),
        Cow::Owned(vec![0xff, 7]),
    );
    let bytes = encode::<_, PairULE>(&value);
    // One sized byte, then 16-bit starts of the last three fields.
    assert_eq!(bytes[..7], [3, 5, 0, 13, 0, 15, 0]);
    let view = PairULE::parse_bytes(&bytes).unwrap();
    assert_eq!(view.field_1(), "tuple");
    assert_eq!(view.field_2().iter().collect::<Vec<_>>(), [1, 0xdead_beef]);
    assert_eq!(view.field_3(), [5, 6]);
    let back = Pair::from(view);
    assert_eq!(back, value);
    assert!(back.2.is_borrowed() && back.3.is_borrowed());
    assert!(matches!(back.4, Cow::Borrowed(_)));
    assert_eq!(hash_of(view), hash_of(&*view.to_owned()));
    assert_eq!(format!("{view:?}"), format!("{value:?}"));
    // Companions order as the values do, down to the integers' order in the
    // `KestVec` (0x100 is greater than 0xff, though its first byte is less).
    let with = |numbers: &[u32]| {
        let mut other = value.clone();
        other.2 = KestVec::from_elements(numbers);
        encode::<_, PairULE>(&other)
    };
    let (low, high) = (with(&[1, 0xff]), with(&[1, 0x100]));
    let (low, high) = (
        PairULE::parse_bytes(&low).unwrap(),
        PairULE::parse_bytes(&high).unwrap(),
    );
    assert!(Pair::from(low) < Pair::from(high));
    assert!(low < high && view > high);
}

#[test]
fn owned_fields_round_trip_through_the_getters() {
    let label = Label {
        text: "naïve".to_owned(),
        code: '€',
        parts: Box::from(&[1_u8, 2, 3][..]),
        flags: vec![true, false],
        short: Box::from(""),
    };
    let bytes = encode::<_, LabelULE>(&label);
    let view = LabelULE::parse_bytes(&bytes).unwrap();
    assert_eq!(
        <char as kestvec::ule::AsULE>::from_unaligned(view.code),
        '€'
    );
    let back = Label {
        text: view.text().to_owned(),
        code: <char as kestvec::ule::AsULE>::from_unaligned(view.code),
        parts: Box::from(view.parts()),
        flags: view.flags().to_vec(),
        short: Box::from(view.short()),
    };
    assert_eq!(back, label);
    let boxed: Box<LabelULE> = encode_varule_to_box(&label);
    assert!(*boxed == *view && *view.to_owned() == *view);
    // Three sized bytes, then the 32-bit starts of the fields after the
    // first ("naïve" takes six bytes).
    assert_eq!(bytes[3..7], [6, 0, 0, 0]);

    let note = Note {
        text: "a",
        extra: "b".to_owned(),
    };
    let view = NoteULE::parse_bytes(&encode::<_, NoteULE>(&note))
        .map(|v| (v.text().to_owned(), v.extra().to_owned()))
        .unwrap();
    assert_eq!(view, ("a".to_owned(), "b".to_owned()));
}

/// Corruptions of otherwise valid bytes: each is rejected, with no panic.
#[test]
fn validators_reject_corrupt_companions() {
    type RecordTail = MultiFieldsULE<4, Index8>;
    let record = Record {
        title: "ab",
        tag: 1,
        data: &[1],
        notes: VarKestVec::from_elements(&["x"]),
        who: person(2, "c"),
    };
    let good = encode::<_, RecordULE>(&record);
    // tag (2) | starts (3) | "ab" | [1] | notes: count 1, "x" | who: id 2, "c"
    assert_eq!(
        good,
        [1, 0, 2, 3, 8, b'a', b'b', 1, 1, 0, 0, 0, b'x', 2, 0, 0, 0, b'c']
    );
    let corrupt = |at: usize, byte: u8| {
        let mut bytes = good.clone();
        bytes[at] = byte;
        bytes
    };
    let cases: Vec<(Vec<u8>, UleError)> = vec![
        (good[..1].to_vec(), UleError::parse::<RecordULE>()),
        (good[..3].to_vec(), UleError::parse::<RecordTail>()),
        (corrupt(3, 1), UleError::parse::<RecordTail>()), // starts out of order
        (corrupt(4, 200), UleError::parse::<RecordTail>()), // start past the end
        (corrupt(5, 0xff), UleError::parse::<str>()),     // title not UTF-8
        (corrupt(8, 0), UleError::parse::<VarKestSlice<str>>()), // notes: count 0
        (corrupt(12, 0xc3), UleError::parse::<str>()),    // a note not UTF-8
        (corrupt(17, 0x80), UleError::parse::<str>()),    // nested name not UTF-8
        (
            good[..good.len() - 5].to_vec(),
            UleError::parse::<PersonULE>(),
        ), // nested cut
    ];
    for (bytes, expected) in cases {
        assert_eq!(
            RecordULE::parse_bytes(&bytes).err(),
            Some(expected),
            "{bytes:?}"
        );
    }

    let label = Label {
        text: String::new(),
        code: 'a',
        parts: Box::from(&[][..]),
        flags: vec![true],
        short: Box::from("s"),
    };
    let good = encode::<_, LabelULE>(&label);
    let mut bytes = good.clone();
    bytes[0..3].copy_from_slice(&[0x00, 0xd8, 0x00]); // a surrogate
    assert_eq!(
        LabelULE::parse_bytes(&bytes).err(),
        Some(UleError::parse::<kestvec::ule::CharULE>())
    );
    let mut bytes = good.clone();
    let flag = bytes.len() - 2;
    bytes[flag] = 2; // not a bool
    assert_eq!(
        LabelULE::parse_bytes(&bytes).err(),
        Some(UleError::parse::<bool>())
    );
    let mut bytes = good.clone();
    *bytes.last_mut().unwrap() = 0xff; // `short` not UTF-8
    assert_eq!(
        LabelULE::parse_bytes(&bytes).err(),
        Some(UleError::parse::<str>())
    );
    assert_eq!(
        LabelULE::parse_bytes(&good[..good.len() - 2]).err(),
        Some(UleError::parse::<MultiFieldsULE<4, Index32>>())
    );
    // Single mode: truncated sized part, invalid tail.
    assert!(PersonULE::parse_bytes(&[1, 2, 3]).is_err());
    assert!(PersonULE::parse_bytes(&[1, 2, 3, 4, 0xc3]).is_err());
}

/// The companion orders through the struct's own `Ord` but is equal by its
/// bytes; its map types hold companions.
#[test]
fn ordering_equality_and_map_types() {
    let people = [person(2, "b"), person(1, "z"), person(2, "a")];
    let boxed: BTreeSet<Box<PersonULE>> = people.iter().map(encode_varule_to_box).collect();
    let sorted: Vec<Person> = boxed.iter().map(|p| Person::from(&**p)).collect();
    assert_eq!(sorted, [person(1, "z"), person(2, "a"), person(2, "b")]);

    type Container<'a> = <PersonULE as KestMapKV<'a>>::Container;
    let stored: Container<'_> = VarKestVec::from_elements(&people);
    let bytes = stored.as_bytes().to_vec();
    let parsed: Container<'_> = VarKestVec::parse_bytes(&bytes).unwrap();
    let back: Vec<Person> = parsed.iter().map(Person::kest_from).collect();
    assert_eq!(back, people);
    assert!(parsed.get(0).unwrap() > parsed.get(1).unwrap());
    assert_ne!(parsed.get(0), parsed.get(2));

    // Equal by the struct's ordering, different bytes: `cmp` says equal,
    // `==` does not.
    let a: Box<WordULE> = encode_varule_to_box(&Word("x"));
    let b: Box<WordULE> = encode_varule_to_box(&Word("y"));
    assert_eq!(a.cmp(&b), core::cmp::Ordering::Less);
    let records: VarKestVec<RecordULE> = VarKestVec::from_elements(&[Record {
        title: "t",
        tag: 5,
        data: &[],
        notes: VarKestVec::new(),
        who: person(1, ""),
    }]);
    assert_eq!(records.get(0).map(|r| r.title()), Some("t"));
}

#[test]
fn fixed_size_fields_naming_the_lifetime_round_trip() {
    let id = |raw| Id {
        raw,
        origin: PhantomData,
    };
    let tagged = Tagged {
        id: id(7),
        ids: [id(8), id(0x0102_0304)],
        name: "seven",
    };
    let bytes = encode::<_, TaggedULE>(&tagged);
    assert_eq!(bytes[..12], [7, 0, 0, 0, 8, 0, 0, 0, 4, 3, 2, 1]);
    let companion = TaggedULE::parse_bytes(&bytes).unwrap();
    assert_eq!(Tagged::from(companion), tagged);
    assert_eq!(format!("{companion:?}"), format!("{tagged:?}"));
    let boxed: Box<TaggedULE> = encode_varule_to_box(&tagged);
    assert_eq!(hash_of(companion), hash_of(&*boxed));

    let pair = TaggedPair(id(9), "a", Cow::Borrowed("b"));
    let bytes = encode::<_, TaggedPairULE>(&pair);
    let companion = TaggedPairULE::parse_bytes(&bytes).unwrap();
    assert_eq!(TaggedPair::from(companion), pair);
    assert_eq!((companion.field_1(), companion.field_2()), ("a", "b"));
    let bigger =
        encode_varule_to_box::<_, TaggedPairULE>(&TaggedPair(id(10), "a", Cow::Borrowed("b")));
    assert!(companion < &*bigger);
}
