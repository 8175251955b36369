// Variable-length fields written with the standard paths of their types
// are recognised as their one-segment names are, and `packed(1)` is the
// layout of `packed`.
use kestvec::ule::{VarULE, ULE};
use kestvec::KestFrom;

#[kestvec_derive::make_varule(TextsULE)]
#[kestvec::skip_derive(Ord)]
#[derive(PartialEq, Debug)]
pub struct Texts<'a> {
    pub id: u8,
    pub name: ::std::borrow::Cow<'a, str>,
    pub values: kestvec::KestVec<'a, u16>,
}

#[kestvec_derive::make_varule(OwnedULE)]
#[kestvec::skip_derive(Ord)]
pub struct Owned {
    pub raw: std::vec::Vec<u8>,
    pub label: std::string::String,
    pub boxed: ::std::boxed::Box<str>,
}

#[derive(Copy, Clone, kestvec_derive::ULE)]
#[repr(C, packed(1))]
pub struct Pair {
    pub a: u8,
    pub b: bool,
}

fn main() {
    let texts = Texts {
        id: 7,
        name: "seven".into(),
        values: kestvec::KestVec::from(&[1u16, 2, 3][..]),
    };
    let encoded: Box<TextsULE> = kestvec::ule::encode_varule_to_box(&texts);
    assert_eq!(encoded.name(), "seven");
    let back = Texts::kest_from(&*encoded);
    assert_eq!(back, texts);

    let owned = Owned { raw: vec![1, 2], label: "label".into(), boxed: "boxed".into() };
    let bytes = kestvec::ule::encode_varule_to_box::<_, OwnedULE>(&owned);
    assert!(OwnedULE::parse_bytes(bytes.as_bytes()).is_ok());

    assert!(Pair::parse_bytes(&[1, 1, 2, 0]).is_ok());
    assert!(Pair::parse_bytes(&[1, 2]).is_err());
}
