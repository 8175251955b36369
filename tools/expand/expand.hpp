// The core of kestvec-expand: find the items in a Rust file that use one of
// our macros, run each macro as rustc would, and report what it returned.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source/syntax/tokens/token.hpp"

namespace kestvec::expand {

struct Diagnostic {
  // Position in the source, counted from 1; 0 when unknown.
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string message;
  // Where the span ends: the line, and the column just after its last
  // character; 0 when unknown (the span is then its first character).
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
};

struct Expansion {
  // Which use this is, as the tool names it above the expansion: the macro
  // as written (`#[derive(ULE)]`, `#[make_ule(MarkULE)]`) and the item it is
  // on (`struct Mark`), and the line of the macro's attribute.
  std::string macro;
  std::string item;
  std::uint32_t line = 0;
  // What the macro returned to the compiler: for a derive, the generated
  // items only; for an attribute macro, its whole output.
  TokenStream output;
  // The compile errors in `output`, in order.
  std::vector<Diagnostic> errors;
};

// Expands the first use of one of our macros in `source`. Returns an error
// diagnostic when the text does not lex or holds no such use.
struct Result {
  std::optional<Expansion> expansion;
  std::optional<Diagnostic> failure;
};
Result expand_source(std::string_view source);

// Expands every use of our macros in `source`, in the order they appear
// (module bodies included), as rustc would. A macro that stops on a broken
// internal invariant yields that use's error, and the others still expand.
struct AllResult {
  std::vector<Expansion> expansions;
  std::optional<Diagnostic> failure;
};
AllResult expand_all(std::string_view source);

// The lines of `source` under a diagnostic, as rustc shows them: each line
// with its number in a gutter, carets under the span on one line, and for a
// span over several lines a bar in the margin from its start to its end.
// Empty when the diagnostic has no position in `source`.
std::string source_snippet(std::string_view source, const Diagnostic& diagnostic);

}  // namespace kestvec::expand
