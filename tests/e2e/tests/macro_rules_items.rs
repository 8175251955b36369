//! `#[derive(ULE)]` on items that a `macro_rules!` writes: rustc hands each
//! `$x:frag` to the derive inside an invisible group, and the derive must
//! read through it. Every fragment kind appears once, in attributes, field
//! types and array lengths, and the validators still give the right answers.

use core::marker::PhantomData;
use core::mem::size_of;

use kestvec::ule::{CharULE, UleError, ULE};
use kestvec_derive::ULE;

/// A one-byte type that carries a lifetime, so that a `$l:lifetime` can
/// stand in a field type of a plain-bytes struct.
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
#[repr(transparent)]
pub struct Tagged<'a>(u8, PhantomData<&'a ()>);

// SAFETY: `Tagged` is one byte (its `PhantomData` is zero-sized), any byte
// is a valid value, and it has no padding.
unsafe impl ULE for Tagged<'static> {
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

/// `$meta`, `$vis`, `$ident`, `$ty`, `$path`, `$expr`, `$literal`,
/// `$lifetime` and `$tt`, each where a user would write it.
macro_rules! plain_struct {
    (
        $(#[$meta:meta])*
        $vis:vis struct $name:ident {
            $fvis:vis $a:ident: $a_ty:ty,
            $b:ident: [$b_elem:path; $b_len:expr],
            $c:ident: [u8; $c_len:literal],
            $d:ident: Tagged<$d_lt:lifetime>,
            $e:ident: $e_ty:tt,
        }
    ) => {
        $(#[$meta])*
        $vis struct $name {
            $fvis $a: $a_ty,
            $b: [$b_elem; $b_len],
            $c: [u8; $c_len],
            $d: Tagged<$d_lt>,
            $e: $e_ty,
        }
    };
}

plain_struct! {
    #[derive(Copy, Clone, ULE)]
    #[repr(C, packed)]
    pub struct Mixed {
        pub flag: bool,
        letters: [CharULE; 1 + 1],
        tag: [u8; 2],
        marker: Tagged<'static>,
        last: bool,
    }
}

/// `packed` as a `$p:path` inside the `repr` list.
macro_rules! packed_with {
    ($p:path) => {
        #[derive(Copy, Clone, ULE)]
        #[repr(C, $p)]
        pub struct Packed {
            pub a: u8,
            pub b: bool,
        }
    };
}
packed_with!(packed);

/// A tuple struct whose only field is a `$vis $ty` pair, the `$vis` empty.
macro_rules! transparent_over {
    ($vis:vis $name:ident($fvis:vis $ty:ty)) => {
        #[derive(Copy, Clone, ULE)]
        #[repr(transparent)]
        $vis struct $name($fvis $ty);
    };
}
transparent_over!(Wrapper([bool; 2]));

/// The attribute's name written as a raw identifier is the same attribute.
#[derive(Copy, Clone, ULE)]
#[r#repr(C, packed)]
pub struct RawRepr {
    pub a: u8,
    pub b: bool,
}

/// Bytes of one `Mixed`: flag, two chars of three bytes, two tag bytes, the
/// marker, last.
fn mixed_bytes(flag: u8, second_char: u32, last: u8) -> Vec<u8> {
    let mut bytes = vec![flag];
    bytes.extend_from_slice(&u32::from('a').to_le_bytes()[..3]);
    bytes.extend_from_slice(&second_char.to_le_bytes()[..3]);
    bytes.extend_from_slice(&[7, 8, 9, last]);
    bytes
}

#[test]
fn fragments_in_field_types_and_lengths_keep_the_layout() {
    assert_eq!(size_of::<Mixed>(), 1 + 2 * size_of::<CharULE>() + 2 + 1 + 1);
    let good = mixed_bytes(1, u32::from('é'), 0);
    assert_eq!(good.len(), size_of::<Mixed>());
    assert_eq!(Mixed::parse_bytes(&good).map(<[_]>::len), Ok(1));
    // Each field reports its own type, so the answers show which field's
    // check ran on which bytes.
    assert_eq!(
        Mixed::validate_bytes(&mixed_bytes(2, u32::from('é'), 0)),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(
        Mixed::validate_bytes(&mixed_bytes(1, 0xD800, 0)),
        Err(UleError::parse::<CharULE>())
    );
    assert_eq!(
        Mixed::validate_bytes(&mixed_bytes(1, u32::from('é'), 3)),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(
        Mixed::validate_bytes(&good[1..]),
        Err(UleError::length::<Mixed>(good.len() - 1))
    );
}

#[test]
fn a_path_fragment_and_a_raw_name_make_the_struct_packed() {
    assert_eq!(size_of::<Packed>(), 2);
    assert_eq!(Packed::parse_bytes(&[9, 1, 9, 0]).map(<[_]>::len), Ok(2));
    assert_eq!(
        Packed::validate_bytes(&[9, 2]),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(size_of::<RawRepr>(), 2);
    assert_eq!(RawRepr::parse_bytes(&[0, 1]).map(<[_]>::len), Ok(1));
    assert_eq!(
        RawRepr::validate_bytes(&[0, 5]),
        Err(UleError::parse::<bool>())
    );
}

#[test]
fn an_empty_visibility_fragment_is_no_visibility() {
    assert_eq!(Wrapper::parse_bytes(&[1, 0, 0, 1]).map(<[_]>::len), Ok(2));
    assert_eq!(
        Wrapper::validate_bytes(&[1, 2]),
        Err(UleError::parse::<bool>())
    );
    assert_eq!(
        Wrapper::validate_bytes(&[1]),
        Err(UleError::length::<Wrapper>(1))
    );
}
