// Helpers shared by the C++ tests: lexing and parsing fixtures from text,
// and the normalised token text that outputs are compared in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "source/syntax/quote/render.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "source/syntax/tree/ast.hpp"
#include "source/syntax/tree/parse.hpp"

namespace kestvec::testing {

// Tokens of `text`, each spanned at its line and column.
inline TokenStream tokens_of(std::string_view text) {
  auto tokens = lex(text);
  EXPECT_TRUE(tokens.ok()) << "fixture does not lex: " << text;
  return tokens ? std::move(tokens).value() : TokenStream{};
}

// `text` in the printer's normalised form, for comparing token output.
inline std::string normalized(std::string_view text) {
  return to_string(tokens_of(text));
}

inline DeriveInput item_of(std::string_view text) {
  auto item = parse_derive_input(tokens_of(text));
  EXPECT_TRUE(item.ok()) << "fixture does not parse: " << text
                         << (item ? "" : ": " + item.error().message);
  return item ? std::move(item).value() : DeriveInput{};
}

// "line:column" of a text span, for checking where an error points.
inline std::string position(Span span) {
  if (span.kind() != Span::Kind::kText)
    return span.is_call_site() ? "call_site" : "host";
  return std::to_string(span.line()) + ":" + std::to_string(span.column());
}

// The message of `out` when it is exactly one rendered compile error, else "".
inline std::string error_message(const TokenStream& out) {
  auto error = read_rendered_error(out);
  return error && out.size() == 8 ? error->message : "";
}

}  // namespace kestvec::testing
