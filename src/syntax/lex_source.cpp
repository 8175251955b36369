/*
 * Turns raw UTF-8 bytes into normalised text plus one record per code point, giving its offset in
 * that text and its line and column. Decoding stops at the first malformed sequence and returns an
 * error at that position. Offsets refer to the normalised text, not to the input.
 */
#include "syntax/lex_source.hpp"

#include <limits>

#include "syntax/lex_chars.hpp"

namespace kestvec::lexing {
namespace {

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// Decodes the code point at `s[i]`; returns its length in bytes, or 0 when
// the bytes there are not well-formed UTF-8 (overlong forms, surrogates and
// values above U+10FFFF included).
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t min = 0;
  // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, out = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, out = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, out = b0 & 0x07;
  } else {
    return 0;
  }
  // The subtraction cannot wrap, because the caller keeps `i` below the size.
  if (s.size() - i < len)
    return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if (!is_continuation(byte(k)))
      return 0;
    out = (out << 6) | (byte(k) & 0x3F);
  }
  // ED A0 80 passes the byte checks but decodes to 0xD800, a surrogate.
  if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
    return 0;
  return len;
}

}  // namespace

Expected<DecodedSource> decode_source(std::string_view source) {
  DecodedSource result;
  // Offsets, including the end marker's, must fit in 32 bits.
  if (source.size() >= std::numeric_limits<std::uint32_t>::max()) {
    return Error(Span::text(1, 1), "source text too large");
  }
  if (source.starts_with("\xEF\xBB\xBF"))
    source.remove_prefix(3);
  result.text.reserve(source.size());
  result.chars.reserve(source.size() + 1);
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  std::size_t i = 0;
  while (i < source.size()) {
    char32_t cp = 0;
    const std::size_t len = decode_one(source, i, cp);
    if (len == 0)
      return Error(Span::text(line, column), "invalid UTF-8 in source text");
    // Drops only the CR of a CRLF pair; a lone CR is kept and takes a column.
    if (cp == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      ++i;
      continue;
    }
    // The offset is read before the append, so it marks the character's first byte.
    result.chars.push_back(
        SourceChar{cp, static_cast<std::uint32_t>(result.text.size()), line, column});
    result.text.append(source.substr(i, len));
    i += len;
    if (cp == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  result.chars.push_back(
      SourceChar{kEof, static_cast<std::uint32_t>(result.text.size()), line, column});
  return result;
}

}  // namespace kestvec::lexing
