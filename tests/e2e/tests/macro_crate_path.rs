//! A struct written by a `macro_rules!` whose field types are `$crate::`
//! paths. The compiler hands such a path over with a `$crate` identifier,
//! which only the compiler can make, so the derive must give the user's own
//! token back rather than rebuild it from its text.

use kestvec::ule::{RawBytesULE, UleError, ULE};

/// Field types named through `$crate::` below.
pub type Word = RawBytesULE<2>;
pub type Flag = bool;

macro_rules! flagged_word {
    ($name:ident) => {
        #[derive(Copy, Clone, kestvec_derive::ULE)]
        #[repr(C, packed)]
        pub struct $name {
            pub word: $crate::Word,
            pub flag: $crate::Flag,
        }
    };
}

flagged_word!(FlaggedWord);

#[test]
fn crate_paths_in_field_types_derive_and_validate() {
    let values = FlaggedWord::parse_bytes(&[1, 2, 1, 3, 4, 0]).expect("two valid values");
    assert_eq!(values.len(), 2);
    assert!(values[0].flag && !values[1].flag);
    assert_eq!(
        FlaggedWord::validate_bytes(&[1, 2, 2]),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(
        FlaggedWord::validate_bytes(&[1, 2]),
        Err(UleError::length::<FlaggedWord>(2))
    );
}
