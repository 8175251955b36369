// The printer: token trees back to Rust source text.
#pragma once

#include <span>
#include <string>

#include "syntax/tokens/token.hpp"

namespace kestvec {

// Source text for `tokens`, in one normalised form that tests compare:
//
//   - tokens are separated by single spaces;
//   - a joint punctuation character is glued to a following punctuation
//     character (`::`, `+=`, `..=`) other than a lifetime's `'`, and a `'`
//     to a following identifier (`'a`, `'r#try`), whatever its spacing;
//   - a group prints its open delimiter, a space, its stream, a space and its
//     close delimiter (`( a , b )`); an empty group prints as `()`, `[]` or
//     `{}`; a group without delimiters prints just its stream.
//
// The text lexes back to the same tokens, spacing included, for every stream
// the lexer produces. Other streams may lose two things: a joint `/` before
// `/` or `*` is printed with a space (glued, it would start a comment), as is
// a joint punctuation character before a `'` or before anything but
// punctuation, so those lex back alone; and a group without delimiters lexes
// back as its stream. Text that would start with a shebang-like `#!` not
// followed by `[` gets a leading space, so it lexes as tokens. One literal
// text never survives, as with rustc: a carriage return before a line feed
// (it can only come from a lone CR in the blanks after a string's line
// continuation); lexing reads the pair as one line feed (one CR of a run
// per round), leaving the value of the literal unchanged.
std::string to_string(const TokenStream& tokens);
std::string to_string(const TokenTree& token);
std::string to_string(std::span<const TokenTree> tokens);
std::string to_string(const TokenRange& tokens);

}  // namespace kestvec
