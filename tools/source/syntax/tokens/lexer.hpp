// The lexer: Rust source text to token trees.
//
// It reads everything an item may contain: identifiers (raw and Unicode),
// keywords, lifetimes (as a joint `'` followed by an identifier), every
// literal form kept exactly as written, punctuation (one `Punct` per
// character, joint when another punctuation character follows at once,
// though not before a lifetime's `'`, which rustc reads as part of a
// lifetime token: `&'a` is an alone `&`),
// line and nested block comments (dropped), and doc comments, which become
// `#[doc = "..."]` (outer) or `#![doc = "..."]` (inner) as rustc makes them.
// Delimiters must balance. Malformed input yields an error with the line and
// column where it went wrong; nesting deeper than `kMaxNestingDepth` is an
// error too.
#pragma once

#include <optional>
#include <string_view>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/token.hpp"

namespace kestvec {

struct LexOptions {
  // When set, every token gets this span (templates use the call site), and
  // so does an error, whose message then ends with "(at line L, column C)".
  // Otherwise each token and error gets `Span::text(line, column)` of its
  // first character, lines and columns counted from 1, columns in code
  // points.
  std::optional<Span> fixed_span;
};

Expected<TokenStream> lex(std::string_view source, const LexOptions& options = {});

}  // namespace kestvec
