#include "source/syntax/tokens/lex_escapes.hpp"

#include <string>

#include "source/syntax/tokens/lex_chars.hpp"

namespace kestvec::lexing {
namespace {

Span at(const SourceChar& c) {
  return Span::text(c.line, c.column);
}

bool is_raw(QuoteKind k) {
  return k == QuoteKind::kRawStr || k == QuoteKind::kRawByteStr || k == QuoteKind::kRawCStr;
}
bool is_bytes(QuoteKind k) {
  return k == QuoteKind::kByte || k == QuoteKind::kByteStr || k == QuoteKind::kRawByteStr;
}
bool is_c(QuoteKind k) {
  return k == QuoteKind::kCStr || k == QuoteKind::kRawCStr;
}
bool is_single(QuoteKind k) {
  return k == QuoteKind::kChar || k == QuoteKind::kByte;
}

const char* describe(QuoteKind k) {
  switch (k) {
    case QuoteKind::kChar:
      return "character literal";
    case QuoteKind::kByte:
      return "byte literal";
    case QuoteKind::kStr:
      return "string literal";
    case QuoteKind::kByteStr:
      return "byte string literal";
    case QuoteKind::kCStr:
      return "C string literal";
    case QuoteKind::kRawStr:
      return "raw string literal";
    case QuoteKind::kRawByteStr:
      return "raw byte string literal";
    case QuoteKind::kRawCStr:
      return "raw C string literal";
  }
  return "literal";
}

Error null_in_c_string(const SourceChar& c) {
  return Error(at(c), "null characters in C string literals are not supported");
}

// Walks the body once, checking every character and escape; with `out`,
// also appends the value the literal denotes.
class BodyWalker {
 public:
  BodyWalker(std::span<const SourceChar> body, QuoteKind kind, std::string* out)
      : body_(body), kind_(kind), out_(out) {}

  // Reading past the end yields `kEof`, so the escape methods can look ahead without bounds
  // checks. Indexing `body_` directly is valid only once `cp` has shown that a character is there.
  char32_t cp(std::size_t i) const { return i < body_.size() ? body_[i].cp : kEof; }

  // One character of the value; `byte` for a `\x` escape, which in byte and
  // C strings denotes a byte rather than a code point.
  void emit(char32_t c, bool byte = false) {
    if (out_ == nullptr)
      return;
    if (byte)
      *out_ += static_cast<char>(c);
    else
      append_utf8(*out_, c);
  }

  // Checks the escape whose backslash is at `i`; advances `i` past it.
  Expected<Unit> escape(std::size_t& i) {
    const SourceChar& backslash = body_[i];
    const char32_t c = cp(i + 1);
    switch (c) {
      case 'n':
      case 'r':
      case 't':
      case '\\':
      case '\'':
      case '"':
        emit(c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c);
        i += 2;
        return Unit{};
      case '0':
        if (is_c(kind_))
          return null_in_c_string(backslash);
        emit(0);
        i += 2;
        return Unit{};
      case 'x':
        return hex_escape(i);
      case 'u':
        return unicode_escape(i);
      case '\n':
        // A character or byte literal cannot be continued on another line, so this leaves the
        // switch and ends in the unknown escape error.
        if (is_single(kind_))
          break;
        // A line continuation: the newline and the blanks after it vanish.
        i += 2;
        // Newlines are skipped too, so one backslash swallows any blank lines that follow. The
        // loop stops at the end of the body because `cp` then gives `kEof`.
        while (cp(i) == ' ' || cp(i) == '\t' || cp(i) == '\n' || cp(i) == '\r')
          ++i;
        return Unit{};
      default:
        break;
    }
    if (c == kEof)
      return Error(at(backslash), "incomplete escape in " + std::string(describe(kind_)));
    return Error(at(backslash), "unknown character escape: " + quoted(c));
  }

  Expected<Unit> hex_escape(std::size_t& i) {
    const SourceChar& backslash = body_[i];
    int value = 0;
    // Exactly two digits are read, at offsets 2 and 3 from the backslash: `\x41` gives 4 * 16 + 1
    // = 65. If the body ends after `\x4`, the second pass meets `kEof` and reports a short escape.
    for (std::size_t k = 2; k < 4; ++k) {
      const char32_t c = cp(i + k);
      if (c == kEof)
        return Error(at(backslash), "numeric character escape is too short");
      const int digit = hex_value(c);
      if (digit < 0) {
        return Error(at(body_[i + k]),
                     "invalid character in numeric character escape: " + quoted(c));
      }
      value = value * 16 + digit;
    }
    if (value > 0x7F && !is_bytes(kind_) && !is_c(kind_)) {
      return Error(at(backslash),
                   "out of range hex escape: must be a character in the range [\\x00-\\x7f]");
    }
    if (value == 0 && is_c(kind_))
      return null_in_c_string(backslash);
    // Values above 0x7F get this far only in byte and C strings, where they must stay one byte:
    // `\xff` appends FF, not the UTF-8 pair C3 BF.
    emit(static_cast<char32_t>(value), /*byte=*/value > 0x7F);
    i += 4;
    return Unit{};
  }

  Expected<Unit> unicode_escape(std::size_t& i) {
    const SourceChar& backslash = body_[i];
    if (is_bytes(kind_))
      return Error(at(backslash), "unicode escape in byte string");
    if (cp(i + 2) != '{')
      return Error(at(backslash), "incorrect unicode escape sequence");
    std::size_t k = i + 3;
    // An underscore is refused only in first place; between or after digits the loop skips it
    // without counting it.
    if (cp(k) == '_')
      return Error(at(body_[k]), "invalid start of unicode escape: `_`");
    char32_t value = 0;
    int digits = 0;
    for (;; ++k) {
      const char32_t c = cp(k);
      if (c == '}')
        break;
      if (c == '_')
        continue;
      // Must come before the digit test, whose error reads `body_[k]` and so needs `k` to be
      // inside the body.
      if (c == kEof)
        return Error(at(backslash), "unterminated unicode escape");
      const int digit = hex_value(c);
      if (digit < 0) {
        return Error(at(body_[k]), "invalid character in unicode escape: " + quoted(c));
      }
      // Leading zeros count towards the six. The limit also keeps `value` at or below 0xFFFFFF, so
      // the multiplication cannot overflow before the range check.
      if (++digits > 6)
        return Error(at(backslash), "overlong unicode escape");
      value = value * 16 + static_cast<char32_t>(digit);
    }
    if (digits == 0)
      return Error(at(backslash), "empty unicode escape");
    if (value > 0x10FFFF) {
      return Error(at(backslash), "invalid unicode character escape: must be at most 10FFFF");
    }
    if (value >= 0xD800 && value <= 0xDFFF) {
      return Error(at(backslash), "invalid unicode character escape: must not be a surrogate");
    }
    if (value == 0 && is_c(kind_))
      return null_in_c_string(backslash);
    emit(value);
    i = k + 1;
    return Unit{};
  }

  Expected<Unit> run(const SourceChar& open) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < body_.size()) {
      const SourceChar& here = body_[i];
      const char32_t c = here.cp;
      if (c == '\\' && !is_raw(kind_)) {
        KV_TRY(escape(i));
        ++units;
        continue;
      }
      // Comes before the general carriage return test, so single-character literals get the
      // message that asks for an escape.
      if (is_single(kind_) && (c == '\'' || c == '\n' || c == '\r' || c == '\t')) {
        return Error(at(here), std::string(kind_ == QuoteKind::kChar ? "character" : "byte") +
                                   " constant must be escaped: " + quoted(c));
      }
      // `decode_source` has already folded CRLF into LF, so a carriage return seen here stands
      // alone.
      if (c == '\r') {
        return Error(at(here), is_raw(kind_) ? "bare CR not allowed in raw string"
                                             : "bare CR not allowed in string, use `\\r` instead");
      }
      if (is_bytes(kind_) && c >= 0x80) {
        return Error(at(here), "non-ASCII character in " + std::string(describe(kind_)));
      }
      if (is_c(kind_) && c == 0)
        return null_in_c_string(here);
      emit(c);
      ++units;
      ++i;
    }
    if (is_single(kind_) && units == 0)
      return Error(at(open), "empty " + std::string(describe(kind_)));
    // Decided after the whole body is read, so a bad escape in it is reported in preference to the
    // length.
    if (is_single(kind_) && units > 1) {
      return Error(at(open), std::string(describe(kind_)) + " may only contain one codepoint");
    }
    return Unit{};
  }

 private:
  std::span<const SourceChar> body_;
  QuoteKind kind_;
  std::string* out_;
};

}  // namespace

Expected<Unit> check_literal_body(std::span<const SourceChar> body, QuoteKind kind,
                                  const SourceChar& open, std::string* value) {
  // The walk stops at the first error, and by then `value` may already hold the characters before
  // it.
  return BodyWalker(body, kind, value).run(open);
}

}  // namespace kestvec::lexing
