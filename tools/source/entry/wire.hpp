// The wire format on the tools' side: token trees read from source text
// encoded as the bridge encodes the compiler's, and the core's output
// decoded as the bridge decodes it. The format's one description is in
// src/entry/c_api.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/token.hpp"

namespace kestvec {

enum class WireTag : std::uint8_t {
  kIdent = 0x01,
  kPunct = 0x02,
  kLiteral = 0x03,
  kOpen = 0x04,
  kClose = 0x05,
  kText = 0x06,
  kRun = 0x07,
  kHandles = 0x08,
  kLastRun = 0x09,
  kKeep = 0x0A,
  kPiece = 0x0B,
  kLastPiece = 0x0C,
};

inline constexpr std::uint32_t kWireCallSite = 0xFFFFFFFF;

// Decodes an input stream. Span ids become `Span::host(id)`, `kWireCallSite`
// the call site.
Expected<TokenStream> decode_tokens(std::span<const std::uint8_t> bytes);

// Encodes an input stream. `Span::host(i)` is written as `i`; every other
// span (call site, positions in text) as `kWireCallSite`.
std::vector<std::uint8_t> encode_tokens(const TokenStream& tokens);

// The trees of decoded input streams by span id: what a Handles record
// stands for.
class HostTokens {
 public:
  HostTokens() = default;
  // Indexes the trees of `streams`, which must outlive this object. Ids are
  // those the bridge gives, 0 to n - 1 for n trees; a tree with any other id
  // (or a repeated one) is not indexed.
  explicit HostTokens(std::initializer_list<const TokenStream*> streams);

  const TokenTree* find(std::uint32_t id) const {
    return id < by_id_.size() ? by_id_[id] : nullptr;
  }

  // True when `token` is the input tree of its span id, unchanged.
  bool is_received(const TokenTree& token) const;

 private:
  void add(const TokenStream& tokens);

  std::vector<const TokenTree*> by_id_;
};

// Encodes the output stream `tokens` of a macro whose input was `input`.
std::vector<std::uint8_t> encode_output(const TokenStream& tokens, const HostTokens& input);

// Decodes an output stream as the bridge does, lexing its text with our own
// lexer (its tokens get the call-site span); Handles records stand for copies
// of the trees of `input`. For tests and tools that stand in for rustc.
Expected<TokenStream> decode_output(std::span<const std::uint8_t> bytes, const HostTokens& input);

// Gives every token the host span the bridge would: ids counted from
// `first`, in pre-order (a group before its contents), one per token.
// Returns the next unused id. For tools and tests that stand in for rustc.
std::uint32_t assign_host_spans(TokenStream& tokens, std::uint32_t first = 0);

}  // namespace kestvec
