/*
 * Writes an `Error` as eight tokens, and rebuilds it by matching those eight in the same order.
 * The two functions depend on one layout, so a change to the sequence, the brace delimiter or the
 * span placement must be made in both.
 */
#include "source/syntax/quote/render.hpp"

namespace kestvec {

TokenStream render_error(const Error& error) {
  const Span start = error.start;
  const Span end = error.end;
  TokenStream message;
  message.emplace_back(make_string_literal(error.message, end));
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

std::optional<Error> read_rendered_error(const TokenStream& tokens, std::size_t at) {
  // This one test covers `t[0]` to `t[7]` below: at offset 0, eight tokens pass and seven fail.
  if (at + 8 > tokens.size())
    return std::nullopt;
  const TokenTree* t = &tokens[at];
  const bool path = t[0].is_punct(':') && t[1].is_punct(':') && t[2].is_ident("core") &&
                    t[3].is_punct(':') && t[4].is_punct(':') && t[5].is_ident("compile_error") &&
                    t[6].is_punct('!');
  const Group* body = t[7].group();
  if (!path || body == nullptr || body->delimiter != Delimiter::kBrace ||
      body->stream.size() != 1 || body->stream[0].literal() == nullptr) {
    return std::nullopt;
  }
  auto message = string_literal_value(*body->stream[0].literal());
  if (!message)
    return std::nullopt;
  // `render_error` puts the start on the first colon and the end on the group, so the range
  // survives the round trip.
  return Error(t[0].span(), body->span, std::move(*message));
}

}  // namespace kestvec
