// The printer: token trees back to Rust source text.
#pragma once

#include <string>

#include "syntax/token.hpp"

namespace kestvec {

// Source text for `tokens`: tokens separated by single spaces, except that a
// joint punctuation character is glued to the next token (`::`, `'a`, `+=`)
// and groups print their delimiters with the inner stream between them
// (`( a , b )`, empty groups as `()`). The text lexes back to the same
// tokens. It is also the normalised form tests compare.
std::string to_string(const TokenStream& tokens);
std::string to_string(const TokenTree& token);

}  // namespace kestvec
