//! An encoder's panic (a field or value too long for its index format)
//! reports the line of the user's call, not a line of the runtime or of the
//! generated code.

use std::panic;
use std::sync::Mutex;

use kestvec::ule::{encode_varule_to_box, MultiFieldsULE};
use kestvec::vecs::Index8;
use kestvec::VarKestVec;
use kestvec_derive::make_varule;

#[make_varule(PairULE)]
#[kestvec::format(kestvec::vecs::Index8)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Pair<'a> {
    pub first: &'a str,
    pub second: &'a str,
}

/// A call that must panic.
type Call<'a> = Box<dyn FnOnce() + panic::UnwindSafe + 'a>;

/// Runs `f`, which must panic, and returns where the panic says it was
/// raised, with its message.
fn panic_site(f: impl FnOnce() + panic::UnwindSafe) -> (u32, String) {
    static SITE: Mutex<Option<(u32, String, String)>> = Mutex::new(None);
    panic::set_hook(Box::new(|info| {
        let at = info.location().unwrap();
        let message = info.payload_as_str().unwrap_or_default().to_owned();
        *SITE.lock().unwrap() = Some((at.line(), at.file().to_owned(), message));
    }));
    assert!(panic::catch_unwind(f).is_err(), "no panic");
    let _ = panic::take_hook();
    let (line, file, message) = SITE.lock().unwrap().take().unwrap();
    assert_eq!(file, file!(), "{message}");
    (line, message)
}

#[test]
fn encoders_panic_at_the_callers_line() {
    let long = "x".repeat(300);
    let pair = Pair {
        first: &long,
        second: "b",
    };
    let cases: [(u32, Call<'_>, &str); 3] = [
        (
            line!() + 1,
            Box::new(move || drop(encode_varule_to_box::<_, PairULE>(&pair))),
            "starts at byte 300",
        ),
        (
            line!() + 2,
            Box::new(|| {
                drop(VarKestVec::<str, Index8>::from_elements(&[
                    "x".repeat(256),
                    String::new(),
                ]))
            }),
            "value 1 starts at byte 256",
        ),
        (
            line!() + 2,
            Box::new(|| {
                MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized(
                    [1, 1],
                    &mut [0; 2],
                );
            }),
            "the output is not as long as the encoded fields",
        ),
    ];
    for (line, f, message) in cases {
        let (at, said) = panic_site(f);
        assert_eq!(at, line, "{said}");
        assert!(said.contains(message), "{said}");
    }
}
