//! The serde implementations of `#[make_varule]` companions: human-readable
//! formats (serde_json) see the user's struct, binary ones (bincode) the
//! companion's bytes, which a reference borrows in place after validation.

use std::borrow::Cow;

use kestvec::ule::{encode_varule_to_box, UleError, VarULE};
use kestvec_derive::make_varule;
use serde::{Deserialize, Serialize};

/// One variable-length field, serialised by serde as the struct and as the
/// companion's bytes.
#[make_varule(AuthorULE)]
#[kestvec::derive(Serialize, Deserialize, Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
pub struct Author<'a> {
    pub id: u32,
    #[serde(borrow)]
    pub name: Cow<'a, str>,
}

#[make_varule(EntryULE)]
#[kestvec::derive(Serialize, Deserialize)]
#[kestvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq, Serialize, Deserialize)]
pub struct Entry<'a> {
    pub key: &'a str,
    pub rank: i16,
    #[serde(borrow)]
    pub note: Cow<'a, str>,
}

/// Two strings behind the smallest index: the second starts where the
/// first ends, which must fit in one byte.
#[make_varule(PairULE)]
#[kestvec::derive(Deserialize)]
#[kestvec::format(kestvec::vecs::Index8)]
#[kestvec::skip_derive(Ord)]
#[derive(Deserialize)]
pub struct Pair<'a> {
    #[serde(borrow)]
    pub first: Cow<'a, str>,
    #[serde(borrow)]
    pub second: Cow<'a, str>,
}

fn ada() -> Author<'static> {
    Author {
        id: 36,
        name: Cow::Borrowed("Ada"),
    }
}

#[test]
fn human_readable_formats_see_the_struct() {
    let boxed: Box<AuthorULE> = encode_varule_to_box(&ada());
    let json = serde_json::to_string(&*boxed).unwrap();
    assert_eq!(json, r#"{"id":36,"name":"Ada"}"#);
    let back: Box<AuthorULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, boxed);

    let entry = Entry {
        key: "k",
        rank: -2,
        note: Cow::Borrowed("n"),
    };
    let boxed: Box<EntryULE> = encode_varule_to_box(&entry);
    let json = serde_json::to_string(&*boxed).unwrap();
    assert_eq!(json, serde_json::to_string(&entry).unwrap());
    assert!(serde_json::from_str::<Box<EntryULE>>(&json).unwrap() == boxed);

    let err = serde_json::from_str::<&AuthorULE>(&json).unwrap_err();
    assert!(
        err.to_string()
            .contains("&AuthorULE can only deserialize in zero-copy ways"),
        "{err}"
    );
}

/// A value read from a human-readable format whose field does not fit the
/// index format is the format's error, naming the format that fits, never
/// a panic; one byte less fits.
#[test]
fn human_readable_values_too_long_for_the_index_are_errors() {
    let entry = |key_len: usize| {
        let key = "k".repeat(key_len);
        format!(r#"{{"key":"{key}","rank":1,"note":"n"}}"#)
    };
    let pair = |first_len: usize| {
        let first = "f".repeat(first_len);
        format!(r#"{{"first":"{first}","second":"s"}}"#)
    };
    let cases = [
        (
            serde_json::from_str::<Box<EntryULE>>(&entry(65_536)).map(|_| ()),
            "Index32",
        ),
        (
            serde_json::from_str::<Box<PairULE>>(&pair(256)).map(|_| ()),
            "Index16",
        ),
    ];
    for (result, fits) in cases {
        let err = result.unwrap_err().to_string();
        assert!(
            err.contains(&format!(
                "write #[kestvec::format(kestvec::vecs::{fits})] on the #[make_varule] struct"
            )),
            "{err}"
        );
    }
    let entry = serde_json::from_str::<Box<EntryULE>>(&entry(65_535)).unwrap();
    assert_eq!(entry.key().len(), 65_535);
    let pair = serde_json::from_str::<Box<PairULE>>(&pair(255)).unwrap();
    assert_eq!((pair.first().len(), pair.second()), (255, "s"));
}

#[test]
fn binary_formats_carry_the_bytes_and_borrow_them() {
    let boxed: Box<AuthorULE> = encode_varule_to_box(&ada());
    let encoded = bincode::serialize(&*boxed).unwrap();
    // A length, then the companion's bytes.
    assert_eq!(encoded[8..], *boxed.as_bytes());

    let borrowed: &AuthorULE = bincode::deserialize(&encoded).unwrap();
    assert_eq!(borrowed, &*boxed);
    assert!(encoded
        .as_ptr_range()
        .contains(&borrowed.as_bytes().as_ptr()));
    let owned: Box<AuthorULE> = bincode::deserialize(&encoded).unwrap();
    assert_eq!(owned, boxed);

    // Bytes the companion rejects are the format's error, with the
    // validator's message, for the reference and for the box.
    let mut corrupt = encoded.clone();
    *corrupt.last_mut().unwrap() = 0xff;
    let err = bincode::deserialize::<&AuthorULE>(&corrupt).unwrap_err();
    assert_eq!(err.to_string(), UleError::parse::<str>().to_string());
    assert!(bincode::deserialize::<Box<AuthorULE>>(&corrupt).is_err());
    let short = bincode::serialize(&serde_bytes_of(&[1, 0])).unwrap();
    assert!(bincode::deserialize::<&AuthorULE>(&short).is_err());
}

/// Bytes that serialise as a byte string, as the companion's do.
fn serde_bytes_of(bytes: &[u8]) -> impl Serialize + '_ {
    struct Bytes<'a>(&'a [u8]);
    impl Serialize for Bytes<'_> {
        fn serialize<S: serde::Serializer>(&self, s: S) -> Result<S::Ok, S::Error> {
            s.serialize_bytes(self.0)
        }
    }
    Bytes(bytes)
}
