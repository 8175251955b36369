/*
 * Walks the source once, building the normalised text and, in step with it, a list of positioned
 * code points.
 */
#include "source/syntax/tokens/lex_source.hpp"

#include <limits>

#include "source/syntax/tokens/lex_chars.hpp"

namespace kestvec::lexing {

Expected<DecodedSource> decode_source(std::string_view source) {
  DecodedSource result;
  // Offsets are stored in 32 bits, so larger sources must be refused before any are computed.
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
    const std::size_t len = decode_utf8(source, i, cp);
    if (len == 0)
      return Error(Span::text(line, column), "invalid UTF-8 in source text");
    // Drops the carriage return without an entry or a column: in `a\r\nb` the newline is at column
    // 2 and `b` at offset 2.
    if (cp == '\r' && i + 1 < source.size() && source[i + 1] == '\n') {
      ++i;
      continue;
    }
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
  // This entry gives errors at the end of input a position, even for empty text.
  result.chars.push_back(
      SourceChar{kEof, static_cast<std::uint32_t>(result.text.size()), line, column});
  return result;
}

}  // namespace kestvec::lexing
