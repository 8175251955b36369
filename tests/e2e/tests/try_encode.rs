//! Encoders that can fail: a `#[make_varule]` value whose fields do not fit
//! the index format is an error for the `try_` encoders, naming the format
//! and the one that fits, and a panic with the same advice for the others.

use kestvec::ule::{encode_varule_to_box, try_encode_varule_to_box, EncodeError, VarULE};
use kestvec::vecs::Index8;
use kestvec::VarKestVec;
use kestvec_derive::make_varule;

/// Two variable-length fields behind the default `Index16` index.
#[make_varule(NoteULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Note<'a> {
    pub id: u8,
    pub body: &'a str,
    pub tag: &'a str,
}

/// A nested companion as the one variable-length field: its error is the
/// outer struct's.
#[make_varule(PinnedULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pinned<'a> {
    pub rank: u8,
    #[kestvec::varule(NoteULE)]
    pub note: Note<'a>,
}

/// The error of an encoder that must fail.
fn error<T: ?Sized>(result: Result<Box<T>, EncodeError>) -> EncodeError {
    match result {
        Ok(_) => panic!("the encoding succeeded"),
        Err(err) => err,
    }
}

#[test]
fn try_forms_name_the_format_and_the_fix() {
    let long = "x".repeat(70_000);
    let note = Note {
        id: 1,
        body: &long,
        tag: "t",
    };
    let err = error(try_encode_varule_to_box::<_, NoteULE>(&note));
    assert_eq!(
        (err.format(), err.fitting_format()),
        ("Index16", Some("Index32"))
    );
    assert_eq!(
        err.to_string(),
        "value 1 starts at byte 70000, which does not fit the index format Index16 (at most \
         65535); write #[kestvec::format(kestvec::vecs::Index32)] on the #[make_varule] struct \
         to fit it"
    );
    // The same through a reference and inside a sequence.
    assert_eq!(error(try_encode_varule_to_box::<_, NoteULE>(&&note)), err);
    let notes = [note.clone()];
    assert_eq!(
        VarKestVec::<NoteULE>::try_from_elements(&notes).err(),
        Some(err)
    );
    let pinned = Pinned { rank: 1, note };
    assert_eq!(
        error(try_encode_varule_to_box::<_, PinnedULE>(&pinned)),
        err
    );

    // Values that fit encode as the panicking forms do.
    let small = Note {
        id: 2,
        body: "b",
        tag: "t",
    };
    let boxed = try_encode_varule_to_box::<_, NoteULE>(&small).unwrap();
    assert_eq!(
        boxed.as_bytes(),
        encode_varule_to_box::<_, NoteULE>(&small).as_bytes()
    );
    let both = [small.clone(), small];
    let vec = VarKestVec::<NoteULE>::try_from_elements(&both).unwrap();
    assert_eq!(
        vec.as_bytes(),
        VarKestVec::<NoteULE>::from_elements(&both).as_bytes()
    );
}

#[test]
fn sequences_report_a_count_that_does_not_fit() {
    let words: Vec<&str> = vec!["w"; 256];
    let err = VarKestVec::<str, Index8>::try_from_elements(&words).err();
    assert_eq!(err.map(|e| e.fitting_format()), Some(Some("Index16")));
    assert!(VarKestVec::<str, Index8>::try_from_elements(&words[..255]).is_ok());
}

#[test]
#[should_panic(
    expected = "MultiFieldsULE: value 1 starts at byte 70000, which does not fit the \
                           index format Index16 (at most 65535); write \
                           #[kestvec::format(kestvec::vecs::Index32)] on the #[make_varule] struct"
)]
fn the_panicking_form_says_which_format_fixes_it() {
    let long = "x".repeat(70_000);
    let _ = encode_varule_to_box::<_, NoteULE>(&Note {
        id: 1,
        body: &long,
        tag: "t",
    });
}
