// Checks shared by the fuzz targets: a failed property aborts, so libFuzzer
// records the input as a crash and prints what went wrong.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "syntax/printer.hpp"
#include "syntax/token.hpp"

namespace kestvec::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz property failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {}) {
  if (!ok)
    fail(what, detail);
}

// A literal as the lexer reads it back from printed text: a CR before a line
// feed (only possible in the blanks after a string's line continuation) is
// part of the line break.
// Each lexing drops one CR of a run, so the pass does not look back.
inline std::string relexed_literal(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

// Token equality without spans: the same kinds, text, characters, spacing,
// delimiters and nesting. With `relexed`, `b` is `a` printed and lexed
// again, so literals of `a` are compared as they lex back.
inline bool same_ignoring_spans(const TokenStream& a, const TokenStream& b, bool relexed = false);

inline bool same_ignoring_spans(const TokenTree& a, const TokenTree& b, bool relexed) {
  if (a.value.index() != b.value.index())
    return false;
  if (const Ident* x = a.ident()) {
    const Ident* y = b.ident();
    return x->text == y->text && x->raw == y->raw;
  }
  if (const Punct* x = a.punct()) {
    const Punct* y = b.punct();
    return x->ch == y->ch && x->spacing == y->spacing;
  }
  if (const Literal* x = a.literal())
    return (relexed ? relexed_literal(x->text) : x->text) == b.literal()->text;
  const Group* x = a.group();
  const Group* y = b.group();
  return x->delimiter == y->delimiter && same_ignoring_spans(x->stream, y->stream, relexed);
}

inline bool same_ignoring_spans(const TokenStream& a, const TokenStream& b, bool relexed) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_ignoring_spans(a[i], b[i], relexed))
      return false;
  }
  return true;
}

}  // namespace kestvec::fuzz
