// Character classes of Rust source text, for the lexer.
//
// Identifier classes approximate Unicode's XID_Start and XID_Continue: the
// ASCII rules exactly, and for other code points every letter-like block in,
// with the symbol, punctuation, space, emoji and private-use blocks out and
// combining marks allowed only after the first character.
#pragma once

#include <string>

namespace kestvec::lexing {

// End of input; no code point has this value.
inline constexpr char32_t kEof = 0xFFFFFFFF;

// Rust's whitespace: the ASCII blanks and Unicode's Pattern_White_Space.
bool is_whitespace(char32_t c);
// A character an identifier may start with (`_` included).
bool is_ident_start(char32_t c);
// A character an identifier may continue with.
bool is_ident_continue(char32_t c);
// One of the characters a `Punct` may hold.
bool is_punct_char(char32_t c);
// The value of a hexadecimal digit, or -1 for any other character.
int hex_value(char32_t c);

// Appends `c` as UTF-8.
void append_utf8(std::string& out, char32_t c);
// Appends `c` escaped as Rust's `char::escape_debug` does, so that the result
// can sit between double quotes in a string literal.
void append_escape_debug(std::string& out, char32_t c);

}  // namespace kestvec::lexing
