//! The Rust half of kestvec-derive: everything the proc-macro crate does
//! with a use of a macro, apart from registering the macros and linking the
//! C++ core.
//!
//! Each use flattens the input into a compact encoding, keeping the tokens it
//! received in a table, makes one call into the core, and builds the output
//! from what the core returns: runs of source text, which one `str::parse`
//! turns into tokens, and between them the user's own tokens, passed back
//! from the table as they came, and the few tokens the core made with a
//! user's span. So errors point at the user's code, and a use crosses into
//! the compiler a handful of times rather than once per token.
//!
//! Nothing crosses the boundary uncontrolled: the core catches its own
//! failures and reports them as messages, the bridge catches its panics,
//! and either becomes a `compile_error!` naming the macro.
//!
//! This crate has no build script and does not link the core: the
//! proc-macro crate `kestvec-derive` does, and hands the core's entry points
//! over as a [`Core`]. So cargo compiles this crate while the proc-macro
//! crate's build script compiles the C++. It uses only `proc_macro`, and
//! works only inside a procedural macro.

#![deny(
    missing_docs,
    unsafe_op_in_unsafe_fn,
    clippy::undocumented_unsafe_blocks
)]

extern crate proc_macro;

#[cfg(feature = "test-faults")]
mod faults;
#[doc(hidden)]
pub mod wire;

#[cfg(feature = "test-faults")]
pub use faults::core_fault;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};
use std::ffi::c_char;
use std::panic::{catch_unwind, AssertUnwindSafe};

/// The core's `kestvec_derive_expand` (see `src/entry/c_api.h`).
pub type ExpandFn = unsafe extern "C" fn(
    name: *const c_char,
    name_len: usize,
    attr: *const u8,
    attr_len: usize,
    item: *const u8,
    item_len: usize,
    out: *mut *mut u8,
    out_len: *mut usize,
) -> i32;

/// The core's `kestvec_derive_free` (see `src/entry/c_api.h`).
pub type FreeFn = unsafe extern "C" fn(ptr: *mut u8, len: usize);

/// The core's two entry points, as the crate that links it declares them.
#[derive(Clone, Copy)]
pub struct Core {
    expand: ExpandFn,
    free: FreeFn,
}

impl Core {
    /// The core whose entry points are `expand` and `free`.
    ///
    /// # Safety
    ///
    /// `expand` and `free` must be the core's `kestvec_derive_expand` and
    /// `kestvec_derive_free`, which keep the contract `src/entry/c_api.h`
    /// states.
    #[must_use]
    pub const unsafe fn new(expand: ExpandFn, free: FreeFn) -> Self {
        Core { expand, free }
    }
}

/// A macro of the core, by the name the user writes: the derived trait, or
/// the attribute. The core finds the macro to run by this name, which goes
/// across the C ABI with each use.
#[derive(Clone, Copy)]
pub enum Macro {
    /// A derive, by the name of the trait it derives.
    Derive(&'static str),
    /// An attribute macro, by its name.
    Attribute(&'static str),
}

impl Macro {
    fn name(self) -> &'static str {
        match self {
            Macro::Derive(name) | Macro::Attribute(name) => name,
        }
    }

    /// How failure messages name the macro, as the user wrote it.
    #[must_use]
    pub fn display_name(self) -> String {
        match self {
            Macro::Derive(name) => format!("derive({name})"),
            Macro::Attribute(name) => format!("#[{name}]"),
        }
    }
}

/// A buffer the core allocated, released by the core when dropped (also
/// while unwinding).
#[doc(hidden)]
pub struct CoreBuffer {
    ptr: *mut u8,
    len: usize,
    free: FreeFn,
}

impl CoreBuffer {
    /// The bytes of the buffer; `None` when the core returned none.
    pub fn bytes(&self) -> Option<&[u8]> {
        if self.ptr.is_null() {
            return None;
        }
        // SAFETY: the core returned `ptr` as an allocation of `len`
        // initialised bytes, and it stays alive until `drop` frees it.
        Some(unsafe { std::slice::from_raw_parts(self.ptr, self.len) })
    }
}

impl Drop for CoreBuffer {
    fn drop(&mut self) {
        if !self.ptr.is_null() {
            // SAFETY: `ptr` and `len` are exactly what the core returned,
            // and this is the only place that frees them.
            unsafe { (self.free)(self.ptr, self.len) }
        }
    }
}

/// Runs one use of a macro in the core. Any failure, the core's or a panic
/// here, becomes a compile error naming the macro.
#[must_use]
pub fn expand(core: Core, which: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    guarded(which, || {
        let mut encoder = wire::Encoder::default();
        let attr_bytes = encoder.encode(attr);
        let item_bytes = encoder.encode(item);
        let (status, out) = core.call(which, &attr_bytes, &item_bytes);
        read_core_output(which, &encoder, status, out.bytes())
    })
}

/// The tokens `run` builds, or one compile error naming the macro in place
/// of its error or its panic.
fn guarded(which: Macro, run: impl FnOnce() -> Result<TokenStream, String>) -> TokenStream {
    match catch_unwind(AssertUnwindSafe(run)) {
        Ok(Ok(tokens)) => tokens,
        Ok(Err(message)) => compile_error(&message),
        Err(payload) => {
            let detail = payload
                .downcast_ref::<&str>()
                .map(|s| (*s).to_owned())
                .or_else(|| payload.downcast_ref::<String>().cloned())
                .unwrap_or_else(|| "panic in the bridge".to_owned());
            compile_error(&format!(
                "{}: internal error: {detail}",
                which.display_name()
            ))
        }
    }
}

impl Core {
    /// Makes the one call into the core for a use; returns its status and
    /// the buffer it returned.
    #[doc(hidden)]
    pub fn call(self, which: Macro, attr_bytes: &[u8], item_bytes: &[u8]) -> (i32, CoreBuffer) {
        let mut out = CoreBuffer {
            ptr: std::ptr::null_mut(),
            len: 0,
            free: self.free,
        };
        // SAFETY: the input pointers and lengths describe a live string and
        // slices that the core only reads during the call; `out` receives a buffer that the core
        // allocated and that `CoreBuffer` hands back to it.
        let status = unsafe {
            (self.expand)(
                which.name().as_ptr().cast(),
                which.name().len(),
                attr_bytes.as_ptr(),
                attr_bytes.len(),
                item_bytes.as_ptr(),
                item_bytes.len(),
                &mut out.ptr,
                &mut out.len,
            )
        };
        (status, out)
    }
}

/// What the core's `status` and output buffer `out` (`None` for a null
/// buffer) mean: the output stream, or the message of the compile error to
/// give in its place, naming the macro.
fn read_core_output(
    which: Macro,
    encoder: &wire::Encoder,
    status: i32,
    out: Option<&[u8]>,
) -> Result<TokenStream, String> {
    let name = which.display_name();
    match (status, out) {
        (0, Some(bytes)) => encoder.decode(bytes).map_err(|e| {
            format!("{name}: internal error: the core returned a malformed token stream: {e}")
        }),
        (0, None) => Err(format!(
            "{name}: internal error: the core returned no token stream"
        )),
        // A failure whose message could not even be allocated.
        (1, None) => Err(format!("{name}: internal error: out of memory")),
        // The core's message already names the macro.
        (1, Some(bytes)) => Err(String::from_utf8_lossy(bytes).into_owned()),
        (other, _) => Err(format!(
            "{name}: internal error: the core returned the unknown status {other}"
        )),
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
