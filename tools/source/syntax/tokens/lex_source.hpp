// Source text decoded for the lexer.
//
// The lexer works on code points, each with its line and column, so that
// every token and every error knows its position without recounting. The
// decoder checks the UTF-8, drops a leading byte-order mark and turns CRLF
// line ends into LF (as rustc does when it loads a file), so a carriage
// return the lexer sees is always a bare one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source/syntax/tokens/error.hpp"

namespace kestvec::lexing {

struct SourceChar {
  char32_t cp;
  // Byte offset in `DecodedSource::text`.
  std::uint32_t offset;
  std::uint32_t line;
  std::uint32_t column;
};
static_assert(sizeof(SourceChar) == 16);

struct DecodedSource {
  // The normalised text; literal texts are slices of it.
  std::string text;
  // One entry per code point, then one `kEof` entry at the end of the text.
  std::vector<SourceChar> chars;
};

// Fails on invalid UTF-8 (and on sources of 4 GiB or more), with an error
// at the position of the first bad byte.
Expected<DecodedSource> decode_source(std::string_view source);

}  // namespace kestvec::lexing
