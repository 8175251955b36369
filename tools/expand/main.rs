//! `kestvec-expand`: prints what each of kestvec-derive's macros returns to
//! the compiler, for every use of them in a Rust file (see the README of
//! the repository). The tool is C++, built with the macros' core by the
//! build script; this is its entry point.

use std::ffi::{c_char, c_int, CString};
use std::os::unix::ffi::OsStringExt;

extern "C" {
    /// The tool's C++ `main`.
    fn kestvec_expand_main(argc: c_int, argv: *const *mut c_char) -> c_int;
}

fn main() {
    let strings: Vec<CString> = std::env::args_os()
        .map(|arg| CString::new(arg.into_vec()).expect("an argument holds a NUL byte"))
        .collect();
    let mut argv: Vec<*mut c_char> = strings.iter().map(|arg| arg.as_ptr().cast_mut()).collect();
    argv.push(std::ptr::null_mut());
    let count = c_int::try_from(strings.len()).expect("too many arguments");
    // SAFETY: `argv` holds `count` pointers to NUL-terminated strings that
    // live until the call returns, then a null pointer, as a C `main`
    // receives them; the tool does not keep them.
    let status = unsafe { kestvec_expand_main(count, argv.as_ptr()) };
    std::process::exit(status);
}
