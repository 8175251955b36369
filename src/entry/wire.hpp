// The wire format: token streams as bytes, for the C ABI between the bridge
// and the core.
//
// A stream is a flat, pre-order sequence of records. Integers are little
// endian; text is UTF-8, never empty.
//
//   0x01 Ident    u32 span, u32 len, bytes   the spelling (`r#` for raw)
//   0x02 Punct    u32 span, u8 char, u8 spacing (0 alone, 1 joint)
//   0x03 Literal  u32 span, u32 len, bytes   the literal as written
//   0x04 Open     u32 span, u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none)
//   0x05 Close
//
// A span is an index into the bridge's table of compiler spans, or
// `kWireCallSite` for the call site. Decoding accepts only well-formed
// buffers: anything else, truncated, unbalanced or nested deeper than
// `kMaxNestingDepth`, is an error value, never a crash.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace kestvec {

enum class WireTag : std::uint8_t {
  kIdent = 0x01,
  kPunct = 0x02,
  kLiteral = 0x03,
  kOpen = 0x04,
  kClose = 0x05,
};

inline constexpr std::uint32_t kWireCallSite = 0xFFFFFFFF;

// Span ids become `Span::host(id)`, `kWireCallSite` the call site.
Expected<TokenStream> decode_tokens(std::span<const std::uint8_t> bytes);

// `Span::host(i)` is written as `i`; every other span (call site, positions
// in text) as `kWireCallSite`.
std::vector<std::uint8_t> encode_tokens(const TokenStream& tokens);

// Gives every token the host span the bridge would: ids counted from
// `first`, in pre-order (a group before its contents), one per token.
// Returns the next unused id. For tools and tests that stand in for rustc.
std::uint32_t assign_host_spans(TokenStream& tokens, std::uint32_t first = 0);

}  // namespace kestvec
