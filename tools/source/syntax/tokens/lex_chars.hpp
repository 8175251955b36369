// Character classes of Rust source text, for the lexer.
//
// Identifier classes approximate Unicode's XID_Start and XID_Continue: the
// ASCII rules exactly, and for other code points every letter-like block in,
// with the symbol, punctuation, space, emoji and private-use blocks out and
// combining marks allowed only after the first character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestvec::lexing {

// End of input; no code point has this value.
inline constexpr char32_t kEof = 0xFFFFFFFF;

// Every character a `Punct` may hold, as the compiler defines them.
inline constexpr std::string_view kPunctChars = "=<>!~+-*/%^&|@.,;:#$?'";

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

// Decodes the code point at `s[i]` into `out`; returns its length in bytes,
// or 0 when the bytes there are not well-formed UTF-8 (overlong forms,
// surrogates and values above U+10FFFF included).
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out);
// True when all of `s` is well-formed UTF-8, as `decode_utf8` reads it.
bool is_utf8(std::string_view s);
// Appends `c` as UTF-8.
void append_utf8(std::string& out, char32_t c);
// Appends `c` escaped as Rust's `char::escape_debug` does, so that the result
// can sit between double quotes in a string literal.
void append_escape_debug(std::string& out, char32_t c);
// `c` between backticks, escaped as `append_escape_debug` does, as messages
// name a character: "unknown start of token: `\u{7}`".
std::string quoted(char32_t c);

}  // namespace kestvec::lexing
