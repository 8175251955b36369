// Helpers shared by the plain core's tests: source text and token streams
// as the bridge's wire bytes, and flat tokens written back as wire bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source/entry/wire.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "syntax/tokens.hpp"

namespace kestvec::plain::testing {

// `text` lexed, with the host spans the bridge would give (0, 1, ... in
// pre-order), as wire bytes; empty when it does not lex.
inline std::vector<std::uint8_t> wire_of(std::string_view text) {
  auto tokens = lex(text);
  if (!tokens)
    return {};
  assign_host_spans(*tokens);
  return encode_tokens(*tokens);
}

// Flat tokens as input wire bytes again.
inline std::vector<std::uint8_t> wire_of(const Token* tokens, std::size_t n) {
  std::vector<std::uint8_t> out;
  const auto u32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  const auto text = [&](const Token& t, bool raw) {
    u32(t.len + (raw ? 2 : 0));
    if (raw)
      out.insert(out.end(), {'r', '#'});
    out.insert(out.end(), t.text, t.text + t.len);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::kIdent:
        out.push_back(0x01);
        u32(t.span);
        text(t, t.raw);
        break;
      case Kind::kPunct:
        out.push_back(0x02);
        u32(t.span);
        out.push_back(t.ch);
        out.push_back(t.joint ? 1 : 0);
        break;
      case Kind::kLiteral:
        out.push_back(0x03);
        u32(t.span);
        text(t, false);
        break;
      case Kind::kOpen:
        out.push_back(0x04);
        u32(t.span);
        out.push_back(t.ch);
        break;
      case Kind::kClose:
        out.push_back(0x05);
        break;
    }
  }
  return out;
}

inline std::string message_of(const Failure& failure) {
  Bytes text;
  write_message(failure, text);
  return std::string(text.view().data, text.view().size);
}

// ---------------------------------------------------------------------------
// Output wires, as the bridge reads them

// Every tree as `text@span`, a punctuation character joint to the next
// with `+`, a group as its delimiter, its trees and `end`.
inline void describe(const TokenStream& tokens, std::string& out) {
  for (const TokenTree& t : tokens) {
    const Span span = t.span();
    const std::string at =
        span.kind() == Span::Kind::kHost ? std::to_string(span.host_index()) : std::string("c");
    if (const Group* g = t.group()) {
      out += "group" + std::to_string(static_cast<int>(g->delimiter)) + "@" + at + " ";
      describe(g->stream, out);
      out += "end ";
    } else if (const Punct* p = t.punct()) {
      out += std::string(1, p->ch) + (p->spacing == Spacing::kJoint ? "+" : "") + "@" + at + " ";
    } else {
      out += to_string(t) + "@" + at + " ";
    }
  }
}

inline std::string decoded(const std::uint8_t* bytes, std::size_t size,
                           const std::vector<std::uint8_t>& attr,
                           const std::vector<std::uint8_t>& item) {
  auto attr_tokens = decode_tokens(attr);
  auto item_tokens = decode_tokens(item);
  const TokenStream none;
  const HostTokens hosts(
      {attr_tokens ? &*attr_tokens : &none, item_tokens ? &*item_tokens : &none});
  auto out = decode_output(std::span<const std::uint8_t>(bytes, size), hosts);
  if (!out)
    return "does not decode: " + out.error().message;
  std::string text;
  describe(*out, text);
  return text;
}

}  // namespace kestvec::plain::testing
