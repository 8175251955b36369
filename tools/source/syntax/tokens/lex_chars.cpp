/*
 * Classifies code points by table and converts between code points and UTF-8 or escaped text.
 * ASCII is decided by direct comparisons, while higher code points are looked up in range tables,
 * where a character found in no table counts as a letter. Decoding is strict and reports failure
 * as length 0, and the validity check is a loop over the decoder, so the two cannot disagree.
 * Nothing here keeps state between calls.
 */
#include "source/syntax/tokens/lex_chars.hpp"

#include <string_view>

namespace kestvec::lexing {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

// Scans linearly with both bounds inclusive, so a single character is written as a range with
// equal ends and the tables need not be sorted.
template <std::size_t N>
bool in_ranges(char32_t c, const Range (&ranges)[N]) {
  for (const Range& r : ranges) {
    if (c >= r.first && c <= r.last)
      return true;
  }
  return false;
}

// Non-ASCII code points that neither start nor continue an identifier:
// Latin-1 symbols, spaces, punctuation, currency, arrows and mathematical
// operators, box drawing, dingbats, CJK punctuation, private use, specials
// and the emoji planes.
constexpr Range kNotIdent[] = {
    {0x80, 0xA9},       {0xAB, 0xB4},        {0xB6, 0xB6},     {0xB8, 0xB9},     {0xBB, 0xBF},
    {0xD7, 0xD7},       {0xF7, 0xF7},        {0x037E, 0x037E}, {0x0387, 0x0387}, {0x055A, 0x055F},
    {0x0589, 0x058A},   {0x060C, 0x060D},    {0x061B, 0x061F}, {0x066A, 0x066D}, {0x06D4, 0x06D4},
    {0x0964, 0x0965},   {0x0E3F, 0x0E3F},    {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x203E},
    {0x2041, 0x2053},   {0x2055, 0x2070},    {0x2074, 0x207E}, {0x2080, 0x208F}, {0x20A0, 0x20CF},
    {0x2190, 0x2BFF},   {0x2E00, 0x2E7F},    {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030},
    {0x303D, 0x303F},   {0xD800, 0xF8FF},    {0xFD3E, 0xFD3F}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE32},
    {0xFE35, 0xFE4C},   {0xFE50, 0xFE6F},    {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20},
    {0xFF3B, 0xFF3E},   {0xFF40, 0xFF40},    {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FBFF},
    {0xE0000, 0xE007F}, {0xF0000, 0x10FFFF},
};

// Combining marks, joiners and other characters that may continue but not
// start an identifier.
constexpr Range kContinueOnly[] = {
    {0x00B7, 0x00B7}, {0x0300, 0x036F},   {0x0387, 0x0387}, {0x0483, 0x0489}, {0x0591, 0x05BD},
    {0x05BF, 0x05C7}, {0x0610, 0x061A},   {0x064B, 0x0669}, {0x06F0, 0x06F9}, {0x0966, 0x096F},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},   {0x203F, 0x2040}, {0x2054, 0x2054}, {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},   {0xFE33, 0xFE34}, {0xFE4D, 0xFE4F}, {0xFF10, 0xFF19},
    {0xFF3F, 0xFF3F}, {0xE0100, 0xE01EF},
};

// Characters `char::escape_debug` writes as `\u{...}`: grapheme extenders
// (approximated by the combining blocks) and characters that are not
// printable (controls, format characters, separators, private use,
// non-characters).
constexpr Range kEscapedInDebug[] = {
    {0x7F, 0x9F},     {0xAD, 0xAD},       {0x0300, 0x036F},    {0x0483, 0x0489}, {0x0591, 0x05BD},
    {0x0610, 0x061C}, {0x064B, 0x065F},   {0x06DD, 0x06DD},    {0x180E, 0x180E}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F},   {0x2028, 0x202E},    {0x2060, 0x206F}, {0x20D0, 0x20FF},
    {0xD800, 0xF8FF}, {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},    {0xFEFF, 0xFEFF}, {0xFFF0, 0xFFFB},
    {0xFFFE, 0xFFFF}, {0xE0000, 0xE0FFF}, {0xF0000, 0x10FFFF},
};

bool is_ascii_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool is_whitespace(char32_t c) {
  switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0x200E:
    case 0x200F:
    case 0x2028:
    case 0x2029:
      return true;
    default:
      return false;
  }
}

bool is_ident_start(char32_t c) {
  if (c < 0x80)
    return is_ascii_alpha(c) || c == '_';
  // `kEof` is above this limit and in neither table, so without the test the end of input would
  // count as a letter.
  if (c > 0x10FFFF)
    return false;
  // Both tables are needed: U+0301, a combining mark, is missing from `kNotIdent` and is kept from
  // starting an identifier by `kContinueOnly` alone.
  return !in_ranges(c, kNotIdent) && !in_ranges(c, kContinueOnly);
}

bool is_ident_continue(char32_t c) {
  if (c < 0x80)
    return is_ascii_alpha(c) || c == '_' || (c >= '0' && c <= '9');
  if (c > 0x10FFFF)
    return false;
  // `kContinueOnly` takes precedence because the tables overlap: U+0387 is in both, and must be
  // accepted here though `is_ident_start` refuses it.
  return in_ranges(c, kContinueOnly) || !in_ranges(c, kNotIdent);
}

bool is_punct_char(char32_t c) {
  // The range test must come before the cast, which keeps only the low byte: U+013D would
  // otherwise become 0x3D and match `=`.
  return c != 0 && c < 0x80 && kPunctChars.find(static_cast<char>(c)) != std::string_view::npos;
}

// Requires `i < s.size()`, as the first byte is read unchecked. On failure `out` may hold a
// partial value, so callers must test the length before using it.
std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  std::size_t len = 0;
  char32_t min = 0;
  // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those from 0xF5 up only values
  // beyond U+10FFFF. They fall through to the final branch, as do stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, out = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, out = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, out = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < len)
    return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(k) & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    out = (out << 6) | (byte(k) & 0x3F);
  }
  // Catches what the lead byte alone cannot show: E0 80 80 gives 0, below the minimum of 0x800,
  // and ED A0 80 gives the surrogate 0xD800.
  if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
    return 0;
  return len;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = 0;
    const std::size_t len = decode_utf8(s, i, c);
    if (len == 0)
      return false;
    i += len;
  }
  return true;
}

// Expects a valid code point and checks nothing itself. U+00E9 takes the two-byte branch: 0xC0 | 3
// is C3, and 0x80 | 0x29 is A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void append_escape_debug(std::string& out, char32_t c) {
  switch (c) {
    case '\0':
      out += "\\0";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\'':
      out += "\\'";
      return;
    case '"':
      out += "\\\"";
      return;
    default:
      break;
  }
  // Characters with a short escape have already returned, so this handles the remaining controls
  // and the characters listed in the table.
  if (c < 0x20 || in_ranges(c, kEscapedInDebug)) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u{";
    int shift = 20;
    while (shift > 0 && ((c >> shift) & 0xF) == 0)
      shift -= 4;
    for (; shift >= 0; shift -= 4)
      out += kHex[(c >> shift) & 0xF];
    out += '}';
    return;
  }
  append_utf8(out, c);
}

std::string quoted(char32_t c) {
  std::string out = "`";
  append_escape_debug(out, c);
  out += '`';
  return out;
}

int hex_value(char32_t c) {
  if (c >= '0' && c <= '9')
    return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f')
    return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F')
    return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace kestvec::lexing
