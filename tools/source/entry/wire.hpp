// The wire format: token streams as bytes, for the C ABI between the bridge
// and the core. This is its one description; the bridge's half
// (bridge-lib/src/wire.rs) follows it, and the sample streams in
// tests/fixtures/wire/, which the tests of both sides read, pin the bytes.
//
// Input streams (the bridge to the core) are a flat, pre-order sequence of
// records. Integers are little endian; text is UTF-8, never empty.
//
//   0x01 Ident    u32 span, u32 len, bytes   the spelling (`r#` for raw)
//   0x02 Punct    u32 span, u8 char, u8 spacing (0 alone, 1 joint)
//   0x03 Literal  u32 span, u32 len, bytes   the literal as written
//   0x04 Open     u32 span, u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none)
//   0x05 Close
//
// A span is an index into the bridge's table of the tokens it received, or
// `kWireCallSite` (0xFFFFFFFF) for the call site; the bridge reads any id
// past its table as the call site too. The bridge numbers its tokens in
// pre-order, the attribute's first, from 0.
//
// The output stream (the core to the bridge) is shaped so that the bridge
// makes a handful of calls into the compiler, not one per token. Its trees
// come in runs of source text, all lexed by the compiler at once, between
// the few trees that text cannot carry:
//
//   0x06 Text     u32 count, u32 len, bytes  every distinct run of the
//                                            stream, each in parentheses:
//                                            `count` runs (the text may be
//                                            empty); first, once
//   then the stream in pre-order, as Ident, Punct, Literal, Open and Close
//   records as above, and
//   0x07 Run      u32 index                  the trees of run `index` of the
//                                            text, counted from 0; a run
//                                            that recurs is named again
//   0x09 LastRun  u32 index                  the same, named for the last
//                                            time: each run's last Run
//                                            record is a LastRun (so the
//                                            bridge can let go of it there)
//   0x0A Keep                                the Handles or Ident record
//                                            right after it is kept as the
//                                            next piece, counted from 0
//   0x0B Piece    u32 index                  the trees of that piece again
//   0x0C LastPiece u32 index                 the same, named for the last
//                                            time
//
// A Handles or Ident record that recurs in the stream is written once, with
// Keep before it, and named again by Piece records, the last one a
// LastPiece; one that does not recur is written as it is.
//   0x08 Handles  u32 span, u32 count        the very tokens the bridge
//                                            received with span ids `span`
//                                            to `span + count - 1`
//
// A run holds trees that have the call-site span and lex back to
// themselves, spacing included. The user's own tokens go back as the
// handles the compiler gave us, which keeps their spans exact and takes any
// spelling the compiler has (`$crate`); a token the core made with a user's
// span (`__KESTVEC_SIZE_0` at a field) is spelled out with that span; a
// group that holds either is an Open record, its trees, and a Close record.
//
// Decoding accepts only well-formed buffers: anything else, truncated,
// unbalanced or nested deeper than `kMaxNestingDepth`, is an error value,
// never a crash.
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
