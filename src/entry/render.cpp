/*
 * Builds a failing macro call token by token, so an error can travel as ordinary output.
 */
#include "entry/render.hpp"

namespace kestvec {

TokenStream render_error(const Error& error) {
  const Span start = error.start;
  const Span end = error.end;
  TokenStream message;
  message.emplace_back(make_string_literal(error.message, end));
  // A joint colon then an alone one form `::`; the leading pair keeps a user's own `core` module
  // from being resolved instead.
  return {
      make_punct(':', Spacing::kJoint, start),
      make_punct(':', Spacing::kAlone, start),
      make_ident("core", start),
      make_punct(':', Spacing::kJoint, start),
      make_punct(':', Spacing::kAlone, start),
      make_ident("compile_error", start),
      make_punct('!', Spacing::kAlone, start),
      make_group(Delimiter::kBrace, std::move(message), end),
  };
}

}  // namespace kestvec
