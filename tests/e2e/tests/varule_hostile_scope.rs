// derive(VarULE) means the same in any user scope. The same structs are
// derived in three modules: `plain`; `hostile`, beside a unit struct (a type
// and a constant at once) for every name the templates bind or declare, as
// a user would write it (without our reserved prefix), primitive types
// included, so the structs spell theirs out; and `bare`, under
// `#![no_implicit_prelude]`. One struct is `#[deprecated]`, which must not
// make the expansion warn. Each struct must give the same verdict on every
// input in all three modules.

macro_rules! varule_items {
    () => {
        use ::kestvec;
        use ::kestvec_derive::VarULE;

        #[derive(VarULE)]
        #[repr(C, packed)]
        pub struct Message {
            pub id: kestvec::ule::RawBytesULE<2>,
            pub urgent: ::core::primitive::bool,
            pub mark: kestvec::ule::CharULE,
            pub text: ::core::primitive::str,
        }

        #[derive(VarULE)]
        #[repr(C, packed)]
        pub struct Numbers(
            pub ::core::primitive::bool,
            pub [kestvec::ule::RawBytesULE<2>],
        );

        #[derive(VarULE)]
        #[repr(transparent)]
        pub struct Flags(pub [::core::primitive::bool]);

        #[deprecated]
        #[derive(VarULE)]
        #[repr(C, packed)]
        pub struct Old {
            pub flag: ::core::primitive::bool,
            pub rest: ::core::primitive::str,
        }
    };
}

mod plain {
    varule_items!();
}

mod hostile {
    include!("common/hostile_macros.rs");
    // The names and methods harvested from every template's golden
    // expansions (see hostile_scope.rs).
    include!("common/hostile_names.rs");
    varule_items!();
}

#[no_implicit_prelude]
mod bare {
    varule_items!();
}

use kestvec::ule::VarULE;

include!("common/verdicts.rs");

/// Byte strings up to 12 bytes long, of bytes valid or invalid for the
/// fields above (booleans, chars, UTF-8).
fn varule_inputs() -> Vec<Vec<u8>> {
    inputs(12, &[0, 1, 2, b'a', 0xd8, 0xff], 60)
}

fn same_verdicts<A: VarULE + ?Sized, B: VarULE + ?Sized, C: VarULE + ?Sized>() -> usize {
    let mut accepted = 0;
    for bytes in varule_inputs() {
        let plain = A::validate_bytes(&bytes).map_err(kind);
        assert_eq!(
            B::validate_bytes(&bytes).map_err(kind),
            plain,
            "hostile scope differs on {bytes:?}"
        );
        assert_eq!(
            C::validate_bytes(&bytes).map_err(kind),
            plain,
            "no_implicit_prelude differs on {bytes:?}"
        );
        if plain.is_ok() {
            accepted += 1;
            let views = [
                A::parse_bytes(&bytes).unwrap().as_bytes(),
                B::parse_bytes(&bytes).unwrap().as_bytes(),
                C::parse_bytes(&bytes).unwrap().as_bytes(),
            ];
            assert_eq!(views, [&bytes[..]; 3]);
        }
    }
    accepted
}

#[test]
#[allow(deprecated)]
fn every_scope_validates_alike() {
    // Every struct accepts some inputs and rejects others.
    let total = varule_inputs().len();
    for accepted in [
        same_verdicts::<plain::Message, hostile::Message, bare::Message>(),
        same_verdicts::<plain::Numbers, hostile::Numbers, bare::Numbers>(),
        same_verdicts::<plain::Flags, hostile::Flags, bare::Flags>(),
        same_verdicts::<plain::Old, hostile::Old, bare::Old>(),
    ] {
        assert!(accepted > 1 && accepted < total, "{accepted} of {total}");
    }
}
