// Rust literal forms and punctuation, for the lexer.
const S: &str = "esc \n \x41 \u{1F600} \
   continued";
const R: &str = r##"raw "# still"##;
const B: &[u8] = b"bytes\xff";
const C: char = '\'';
const BC: u8 = b'\\';
const F: f64 = 1.5e-3_f64 + 0b1010 as f64 + 0o17 as f64;
const CS: &core::ffi::CStr = c"c string";
fn f<'a>(x: &'a mut u8) -> u8 { *x >>= 1; x.wrapping_add(2) ..= 3; /* a /* nested */ comment */ 0 }
