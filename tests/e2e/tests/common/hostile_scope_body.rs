// The body of the hostile-scope test, shared by the edition 2021 and 2024
// e2e crates (see tests/e2e/tests/hostile_scope.rs).

macro_rules! hostile_names {
    ($($name:ident)*) => {
        $(
            #[allow(non_camel_case_types, dead_code, clippy::upper_case_acronyms)]
            pub struct $name;
        )*
    };
}

mod plain {
    include!("ule_items.rs");
}

mod hostile {
    include!("hostile_names.rs");
    include!("ule_items.rs");
}

#[no_implicit_prelude]
mod bare {
    include!("ule_items.rs");
}

use kestvec::ule::{UleError, ULE};

/// The error without the type it names: the rejected length, or `None` for a
/// value that does not parse.
fn kind(error: UleError) -> Option<usize> {
    match error {
        UleError::InvalidLength { len, .. } => Some(len),
        UleError::ParseError { .. } => None,
        other => panic!("unexpected error {other:?}"),
    }
}

/// Byte slices of every length up to three values and one byte more, made
/// of bytes that are valid or invalid for the fields above.
fn inputs(size: usize) -> Vec<Vec<u8>> {
    const BYTES: [u8; 5] = [0, 1, 2, 0xd8, 0xff];
    let mut out = vec![Vec::new()];
    for len in 1..=3 * size + 1 {
        for seed in 0..40 {
            out.push(
                (0..len)
                    .map(|i| BYTES[(seed * 7 + i * (seed + 3)) % BYTES.len()])
                    .collect(),
            );
        }
        out.push(vec![0; len]);
        out.push(vec![1; len]);
    }
    out
}

fn same_answers<A: ULE, B: ULE, C: ULE>(size: usize) -> usize {
    let mut accepted = 0;
    for bytes in inputs(size) {
        // Errors name the type, which differs between the modules only in
        // its path; what must agree is the verdict and its kind.
        let plain = A::validate_bytes(&bytes).map_err(kind);
        let hostile = B::validate_bytes(&bytes).map_err(kind);
        let bare = C::validate_bytes(&bytes).map_err(kind);
        assert_eq!(hostile, plain, "hostile scope differs on {bytes:?}");
        assert_eq!(bare, plain, "no_implicit_prelude differs on {bytes:?}");
        accepted += usize::from(plain.is_ok());
    }
    accepted
}

#[test]
#[allow(deprecated)]
fn every_scope_validates_alike() {
    // Each count includes the empty slice; each struct accepts some
    // non-empty input too, so the answers compared are not all rejections.
    assert!(same_answers::<plain::Named, hostile::Named, bare::Named>(8) > 1);
    assert!(same_answers::<plain::Tuple, hostile::Tuple, bare::Tuple>(3) > 1);
    assert!(same_answers::<plain::Wrapper, hostile::Wrapper, bare::Wrapper>(1) > 1);
    assert!(same_answers::<plain::Outer, hostile::Outer, bare::Outer>(5) > 1);
    assert!(same_answers::<plain::Old, hostile::Old, bare::Old>(2) > 1);
    assert!(same_answers::<plain::Type, hostile::Type, bare::Type>(4) > 1);
    assert_eq!(
        same_answers::<plain::Empty, hostile::Empty, bare::Empty>(0),
        1
    );
}
