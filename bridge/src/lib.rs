//! Derive and attribute macros for `kestvec`, the library of unaligned,
//! zero-copy byte forms of plain values.
//!
//! This crate is the bridge the compiler loads: it registers the macros and
//! hands every use over to the C++ core built by its build script. Each use
//! flattens the input into a compact encoding with a table of the input's
//! spans, makes one call into the core, and rebuilds the returned tokens
//! with the spans they name, so that errors point at the user's code.
//!
//! Nothing crosses the boundary uncontrolled: the core catches its own
//! failures and reports them as messages, the bridge catches its panics,
//! and either becomes a `compile_error!` naming the macro.

#![deny(
    missing_docs,
    unsafe_op_in_unsafe_fn,
    clippy::undocumented_unsafe_blocks
)]

extern crate proc_macro;

mod wire;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::panic::{catch_unwind, AssertUnwindSafe};

/// Implements `kestvec::ule::ULE` for a plain-bytes struct.
///
/// The struct must be `#[repr(C, packed)]` or `#[repr(transparent)]`, have
/// at least one field and no generic parameters, and every field type must
/// itself be `ULE`. The generated `validate_bytes` accepts a byte slice
/// holding any whole number of values and checks each value field by field
/// with the fields' own validators. The struct itself is not re-emitted.
///
/// ```ignore
/// use kestvec::ule::{RawBytesULE, ULE};
/// use kestvec_derive::ULE;
///
/// #[derive(Copy, Clone, ULE)]
/// #[repr(C, packed)]
/// pub struct PointULE {
///     pub x: RawBytesULE<2>,
///     pub y: RawBytesULE<2>,
///     pub visible: bool,
/// }
///
/// let points = PointULE::parse_bytes(&[1, 0, 2, 0, 1]).unwrap();
/// assert_eq!(points.len(), 1);
/// assert!(PointULE::parse_bytes(&[1, 0, 2, 0, 7]).is_err());
/// ```
///
/// Misuse is reported at the offending part of the item, for example
/// "derive(ULE) must be applied to a #[repr(C, packed)] or
/// #[repr(transparent)] type".
#[proc_macro_derive(ULE)]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    expand(Macro::ULE_DERIVE, TokenStream::new(), input)
}

/// A row of the core's registration table: the order in which the macros
/// are listed there, which the core uses to pick the generator.
#[derive(Clone, Copy)]
struct Macro {
    row: u32,
    /// How failure messages name the macro.
    display_name: &'static str,
}

impl Macro {
    const ULE_DERIVE: Macro = Macro {
        row: 0,
        display_name: "derive(ULE)",
    };
}

mod ffi {
    extern "C" {
        /// See `src/entry/c_api.h`.
        pub(crate) fn kestvec_derive_expand(
            row: u32,
            attr: *const u8,
            attr_len: usize,
            item: *const u8,
            item_len: usize,
            out: *mut *mut u8,
            out_len: *mut usize,
        ) -> i32;

        pub(crate) fn kestvec_derive_free(ptr: *mut u8, len: usize);
    }
}

/// A buffer the core allocated, released by the core when dropped (also
/// while unwinding).
struct CoreBuffer {
    ptr: *mut u8,
    len: usize,
}

impl CoreBuffer {
    fn bytes(&self) -> &[u8] {
        if self.ptr.is_null() {
            return &[];
        }
        // SAFETY: the core returned `ptr` as an allocation of `len`
        // initialised bytes, and it stays alive until `drop` frees it.
        unsafe { std::slice::from_raw_parts(self.ptr, self.len) }
    }
}

impl Drop for CoreBuffer {
    fn drop(&mut self) {
        if !self.ptr.is_null() {
            // SAFETY: `ptr` and `len` are exactly what the core returned,
            // and this is the only place that frees them.
            unsafe { ffi::kestvec_derive_free(self.ptr, self.len) }
        }
    }
}

/// Runs one use of a macro in the core. Any failure, the core's or a panic
/// here, becomes a compile error naming the macro.
fn expand(which: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    let result = catch_unwind(AssertUnwindSafe(|| call_core(which, attr, item)));
    match result {
        Ok(Ok(tokens)) => tokens,
        Ok(Err(message)) => compile_error(&message),
        Err(payload) => {
            let detail = payload
                .downcast_ref::<&str>()
                .map(|s| (*s).to_owned())
                .or_else(|| payload.downcast_ref::<String>().cloned())
                .unwrap_or_else(|| "panic in the bridge".to_owned());
            compile_error(&format!("{}: internal error: {detail}", which.display_name))
        }
    }
}

fn call_core(which: Macro, attr: TokenStream, item: TokenStream) -> Result<TokenStream, String> {
    let mut encoder = wire::Encoder::default();
    let attr_bytes = encoder.encode(attr);
    let item_bytes = encoder.encode(item);

    let mut out = CoreBuffer {
        ptr: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: the input pointers and lengths describe live vectors that the
    // core only reads during the call; `out` receives a buffer that the core
    // allocated and that `CoreBuffer` hands back to it.
    let status = unsafe {
        ffi::kestvec_derive_expand(
            which.row,
            attr_bytes.as_ptr(),
            attr_bytes.len(),
            item_bytes.as_ptr(),
            item_bytes.len(),
            &mut out.ptr,
            &mut out.len,
        )
    };
    match status {
        0 => encoder.decode(out.bytes()).map_err(|e| {
            format!(
                "{}: internal error: the core returned a malformed token stream: {e}",
                which.display_name
            )
        }),
        _ if out.ptr.is_null() => Err(format!(
            "{}: internal error: out of memory",
            which.display_name
        )),
        // The core's message already names the macro.
        _ => Err(String::from_utf8_lossy(out.bytes()).into_owned()),
    }
}

/// `::core::compile_error! { "message" }` at the call site.
fn compile_error(message: &str) -> TokenStream {
    let span = Span::call_site();
    let punct = |ch, spacing| {
        let mut p = Punct::new(ch, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let ident = |name| TokenTree::Ident(Ident::new(name, span));
    let mut text = Literal::string(message);
    text.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(text).into());
    body.set_span(span);
    [
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        ident("core"),
        punct(':', Spacing::Joint),
        punct(':', Spacing::Alone),
        ident("compile_error"),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ]
    .into_iter()
    .collect()
}
