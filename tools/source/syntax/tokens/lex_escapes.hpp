// Checks of the text between the quotes of a literal.
//
// The lexer finds where a quoted literal ends; these checks then reject what
// rustc would reject in its contents, so a literal in a token stream is
// always one the compiler accepts: well-formed escapes in range, ASCII in
// byte literals, no NUL in C strings, no bare carriage return, and exactly
// one character in a character or byte literal.
#pragma once

#include <span>
#include <string>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/lex_source.hpp"

namespace kestvec::lexing {

enum class QuoteKind : std::uint8_t {
  kChar,        // 'a'
  kByte,        // b'a'
  kStr,         // "a"
  kByteStr,     // b"a"
  kCStr,        // c"a"
  kRawStr,      // r"a"
  kRawByteStr,  // br"a"
  kRawCStr,     // cr"a"
};

// `body` holds the characters between the quotes; `open` is the literal's
// first character, where errors about the literal as a whole point. With
// `value`, the walk that checks the body also appends what the literal
// denotes (escapes resolved, line continuations dropped), as UTF-8, with
// the bytes of `\x80` to `\xff` in byte and C strings as they are.
Expected<Unit> check_literal_body(std::span<const SourceChar> body, QuoteKind kind,
                                  const SourceChar& open, std::string* value = nullptr);

}  // namespace kestvec::lexing
