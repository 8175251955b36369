//! Faults planted in what the core returns, for the tests of how the bridge
//! fails (the `test-faults` feature, never on for users): one use of a macro
//! runs in the core as usual, then its status and output are swapped for a
//! malformed one and go through the bridge's reading and failure handling,
//! exactly as the core's own would.
//!
//! `__core_fault!(FAULT MACRO ITEM)`, where an attribute macro takes its
//! argument in parentheses after its name:
//! `__core_fault!(truncated make_ule(PointULE) struct Point { x: u8 })`.

use proc_macro::{TokenStream, TokenTree};

use crate::wire::Encoder;
use crate::{guarded, read_core_output, Core, Macro};

/// Ways the core's output can be broken.
const FAULTS: &[&str] = &[
    "truncated",
    "unknown_record",
    "no_buffer",
    "unknown_status",
    "text_does_not_lex",
    "text_unbalanced",
    "not_an_identifier",
];

/// One use of a macro, `__core_fault!(FAULT MACRO ITEM)`, whose output from
/// `core` is replaced by the malformed one `FAULT` names.
#[must_use]
pub fn core_fault(core: Core, input: TokenStream) -> TokenStream {
    let mut tokens = input.into_iter();
    let (Some(TokenTree::Ident(fault)), Some(TokenTree::Ident(name))) =
        (tokens.next(), tokens.next())
    else {
        panic!("__core_fault!(FAULT MACRO ITEM)");
    };
    let (fault, name) = (fault.to_string(), name.to_string());
    assert!(FAULTS.contains(&fault.as_str()), "faults: {FAULTS:?}");
    let which = match name.as_str() {
        "ULE" => Macro::Derive("ULE"),
        "VarULE" => Macro::Derive("VarULE"),
        "make_ule" => Macro::Attribute("make_ule"),
        "make_varule" => Macro::Attribute("make_varule"),
        _ => panic!("no macro {name}"),
    };
    let mut rest: Vec<TokenTree> = tokens.collect();
    let attr = match (which, rest.first()) {
        (Macro::Attribute(_), Some(TokenTree::Group(group))) => {
            let attr = group.stream();
            rest.remove(0);
            attr
        }
        _ => TokenStream::new(),
    };
    let item: TokenStream = rest.into_iter().collect();
    guarded(which, || {
        let mut encoder = Encoder::default();
        let attr_bytes = encoder.encode(attr);
        let item_bytes = encoder.encode(item);
        let (status, out) = core.call(which, &attr_bytes, &item_bytes);
        assert_eq!(status, 0, "the core expands the item");
        let real = out.bytes().unwrap_or_default();
        let (status, planted) = plant(&fault, real);
        read_core_output(which, &encoder, status, planted.as_deref())
    })
}

/// The status and output of `fault`, made from the core's real output.
fn plant(fault: &str, real: &[u8]) -> (i32, Option<Vec<u8>>) {
    let mut out = real.to_vec();
    match fault {
        "truncated" => out.truncate(real.len() / 2),
        // A tag past the last record kind.
        "unknown_record" => out.push(0x0D),
        "no_buffer" => return (0, None),
        "unknown_status" => return (2, Some(out)),
        // A string without its closing quote.
        "text_does_not_lex" => out = only_text("(\"abc)"),
        "text_unbalanced" => out = only_text("(a ])"),
        "not_an_identifier" => {
            // An Ident record at the call site.
            out.extend_from_slice(&[0x01, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, b'1', b'x']);
        }
        _ => unreachable!(),
    }
    (0, Some(out))
}

/// An output of one run of text, `text`, used once.
fn only_text(text: &str) -> Vec<u8> {
    let mut out = vec![0x06];
    out.extend_from_slice(&1u32.to_le_bytes());
    out.extend_from_slice(&u32::try_from(text.len()).unwrap_or(0).to_le_bytes());
    out.extend_from_slice(text.as_bytes());
    out.extend_from_slice(&[0x09, 0, 0, 0, 0]);
    out
}
