// The lexer is one pass over the decoded code points with an explicit stack
// of open groups, so neither deep nesting nor long input costs stack or more
// than linear time. Literal scanning follows rustc's lexer rule for rule
// (where a literal ends, `1..2` and `1.foo` not being floats, suffixes on
// every literal); the contents are then checked as rustc checks them.
//
// Choices where rustc depends on the edition: the 2021 reservations apply,
// so an identifier directly followed by `#`, `"` or `'` (`foo"x"`, `k#x`)
// is an unknown-prefix error, as is a lifetime directly followed by `#`.
#include "source/syntax/tokens/lexer.hpp"

#include <algorithm>
#include <string>

#include "source/syntax/tokens/lex_chars.hpp"
#include "source/syntax/tokens/lex_escapes.hpp"
#include "source/syntax/tokens/lex_source.hpp"

namespace kestvec {
namespace {

using lexing::is_ident_continue;
using lexing::is_ident_start;
using lexing::kEof;
using lexing::quoted;
using lexing::QuoteKind;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Unused room, in bytes, that a closed group's stream may keep.
constexpr std::size_t kMaxSlack = 4096;

bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char32_t c) {
  return lexing::hex_value(c) >= 0;
}

struct Frame {
  Delimiter delimiter;
  char open_char;
  char close_char;
  // The span the group gets, and where the open delimiter is (for errors).
  Span open;
  Span open_at;
  TokenStream stream;
};

class Lexer {
 public:
  Lexer(const lexing::DecodedSource& source, const LexOptions& options)
      : text_(source.text), chars_(source.chars), fixed_(options.fixed_span) {
    frames_.push_back(Frame{Delimiter::kNone, 0, 0, {}, {}, {}});
  }

  Expected<TokenStream> run() {
    skip_shebang();
    for (;;) {
      const std::size_t start = pos_;
      const char32_t c = cp();
      if (c == kEof)
        break;
      if (lexing::is_whitespace(c)) {
        ++pos_;
      } else if (c == '/' && cp(1) == '/') {
        KV_TRY(line_comment(start));
      } else if (c == '/' && cp(1) == '*') {
        KV_TRY(block_comment(start));
      } else if (is_ident_start(c)) {
        KV_TRY(word(start));
      } else if (is_digit(c)) {
        KV_TRY(number(start));
      } else if (c == '\'') {
        KV_TRY(quote(start));
      } else if (c == '"') {
        KV_TRY(quoted_string(start, 0, QuoteKind::kStr));
      } else if (c == '(') {
        KV_TRY(open(start, Delimiter::kParenthesis, '(', ')'));
      } else if (c == '[') {
        KV_TRY(open(start, Delimiter::kBracket, '[', ']'));
      } else if (c == '{') {
        KV_TRY(open(start, Delimiter::kBrace, '{', '}'));
      } else if (c == ')' || c == ']' || c == '}') {
        KV_TRY(close(start, static_cast<char>(c)));
      } else if (lexing::is_punct_char(c)) {
        ++pos_;
        push_punct(static_cast<char>(c), start);
      } else {
        return error_at(start, "unknown start of token: " + quoted(c));
      }
    }
    if (frames_.size() > 1) {
      const Frame& f = frames_.back();
      return Error(f.open_at, std::string("unclosed delimiter `") + f.open_char + "`");
    }
    return std::move(frames_.front().stream);
  }

 private:
  // --- Cursor -------------------------------------------------------------

  char32_t cp(std::size_t ahead = 0) const {
    const std::size_t i = pos_ + ahead;
    return i < chars_.size() ? chars_[i].cp : kEof;
  }
  std::size_t last() const { return chars_.size() - 1; }
  void advance(std::size_t n) { pos_ = std::min(pos_ + n, last()); }
  void eat_ident_continue() {
    while (is_ident_continue(cp()))
      ++pos_;
  }

  Span text_at(std::size_t i) const {
    const lexing::SourceChar& c = chars_[std::min(i, last())];
    return Span::text(c.line, c.column);
  }
  Span token_span(std::size_t i) const { return fixed_ ? *fixed_ : text_at(i); }
  Error error_at(std::size_t i, std::string_view message) const {
    return Error(text_at(i), message);
  }
  // The source text of the characters [from, to).
  std::string slice(std::size_t from, std::size_t to) const {
    const std::uint32_t begin = chars_[std::min(from, last())].offset;
    const std::uint32_t end = chars_[std::min(to, last())].offset;
    return text_.substr(begin, end - begin);
  }
  std::span<const lexing::SourceChar> chars_between(std::size_t from, std::size_t to) const {
    return std::span<const lexing::SourceChar>(chars_).subspan(from, to - from);
  }

  // --- Output -------------------------------------------------------------

  TokenStream& out() { return frames_.back().stream; }

  void push(TokenTree token) {
    out().push_back(std::move(token));
    joint_at_ = kNone;
  }

  // Pushes a punctuation character read at `start`, with `pos_` already past
  // it. A punctuation character directly before it becomes joint, except
  // before a lifetime's quote: rustc reads a lifetime as one token, not as
  // punctuation, so `&'a` and `& 'a` are the same tokens.
  void push_punct(char ch, std::size_t start, Spacing spacing = Spacing::kAlone) {
    TokenStream& stream = out();
    if (start == joint_at_ && !stream.empty() && ch != '\'') {
      if (Punct* prev = std::get_if<Punct>(&stream.back().value))
        prev->spacing = Spacing::kJoint;
    }
    stream.emplace_back(Punct{ch, spacing, token_span(start)});
    joint_at_ = pos_;
  }

  Expected<Unit> check_depth(std::size_t start) const {
    if (frames_.size() - 1 >= static_cast<std::size_t>(kMaxNestingDepth))
      return error_at(start, nesting_too_deep_message());
    return Unit{};
  }

  // --- Groups -------------------------------------------------------------

  Expected<Unit> open(std::size_t start, Delimiter delimiter, char open_char, char close_char) {
    KV_TRY(check_depth(start));
    ++pos_;
    frames_.push_back(
        Frame{delimiter, open_char, close_char, token_span(start), text_at(start), {}});
    joint_at_ = kNone;
    return Unit{};
  }

  Expected<Unit> close(std::size_t start, char close_char) {
    if (frames_.size() == 1) {
      return error_at(start, std::string("unexpected closing delimiter `") + close_char + "`");
    }
    Frame& f = frames_.back();
    if (f.close_char != close_char) {
      return error_at(start, std::string("mismatched closing delimiter `") + close_char +
                                 "`: the `" + f.open_char + "` at line " +
                                 std::to_string(f.open_at.line()) + ", column " +
                                 std::to_string(f.open_at.column()) + " is not closed");
    }
    // A long stream grown by doubling may hold up to twice the room it
    // needs for as long as the input lives: give the slack back.
    if ((f.stream.capacity() - f.stream.size()) * sizeof(TokenTree) > kMaxSlack)
      f.stream.shrink_to_fit();
    Group group{f.delimiter, std::move(f.stream), f.open, f.open, token_span(start)};
    frames_.pop_back();
    ++pos_;
    push(std::move(group));
    return Unit{};
  }

  // --- Comments -----------------------------------------------------------

  // A first line `#!...` is a shebang unless `[` follows (an inner
  // attribute such as `#![allow(x)]`), as rustc decides it: whitespace and
  // comments other than doc comments may come between (`#! /* c */ [x]`).
  void skip_shebang() {
    if (cp() != '#' || cp(1) != '!')
      return;
    std::size_t i = 2;
    for (;;) {
      if (lexing::is_whitespace(cp(i))) {
        ++i;
      } else if (const std::size_t end = plain_comment_end(i); end != i) {
        i = end;
      } else {
        break;
      }
    }
    if (cp(i) == '[')
      return;
    while (cp() != '\n' && cp() != kEof)
      ++pos_;
  }

  // Where the comment that is not a doc comment at `cp(at)` ends (an
  // unterminated block comment runs to the end); `at` itself if no such
  // comment starts there.
  std::size_t plain_comment_end(std::size_t at) const {
    if (cp(at) != '/')
      return at;
    const char32_t third = cp(at + 2);
    const char32_t fourth = cp(at + 3);
    std::size_t i = at + 2;
    if (cp(at + 1) == '/') {
      if (third == '!' || (third == '/' && fourth != '/'))
        return at;
      while (cp(i) != '\n' && cp(i) != kEof)
        ++i;
      return i;
    }
    if (cp(at + 1) != '*' || third == '!' || (third == '*' && fourth != '*' && fourth != '/'))
      return at;
    for (int depth = 1; depth > 0 && cp(i) != kEof;) {
      if (cp(i) == '/' && cp(i + 1) == '*') {
        ++depth;
        i += 2;
      } else if (cp(i) == '*' && cp(i + 1) == '/') {
        --depth;
        i += 2;
      } else {
        ++i;
      }
    }
    return i;
  }

  Expected<Unit> line_comment(std::size_t start) {
    pos_ += 2;
    const bool inner = cp() == '!';
    const bool outer = cp() == '/' && cp(1) != '/';
    while (cp() != '\n' && cp() != kEof)
      ++pos_;
    if (inner || outer)
      return doc_comment(start, inner, start + 3, pos_, false);
    return Unit{};
  }

  Expected<Unit> block_comment(std::size_t start) {
    pos_ += 2;
    const bool inner = cp() == '!';
    const bool outer = cp() == '*' && cp(1) != '*' && cp(1) != '/';
    int depth = 1;
    while (depth > 0) {
      const char32_t c = cp();
      if (c == kEof) {
        return error_at(start, (inner || outer) ? "unterminated block doc-comment"
                                                : "unterminated block comment");
      }
      if (c == '/' && cp(1) == '*') {
        ++depth;
        pos_ += 2;
      } else if (c == '*' && cp(1) == '/') {
        --depth;
        pos_ += 2;
      } else {
        ++pos_;
      }
    }
    if (inner || outer)
      return doc_comment(start, inner, start + 3, pos_ - 2, true);
    return Unit{};
  }

  // `/// text` becomes `#[doc = " text"]`, `//! text` becomes
  // `#![doc = " text"]`, all tokens at the comment's position.
  Expected<Unit> doc_comment(std::size_t start, bool inner, std::size_t body_begin,
                             std::size_t body_end, bool block) {
    KV_TRY(check_depth(start));
    std::string text = "\"";
    for (std::size_t i = body_begin; i < body_end; ++i) {
      if (chars_[i].cp == '\r') {
        return error_at(i, block ? "bare CR not allowed in block doc-comment"
                                 : "bare CR not allowed in doc-comment");
      }
      lexing::append_escape_debug(text, chars_[i].cp);
    }
    text += '"';
    const Span span = token_span(start);
    push(Punct{'#', Spacing::kAlone, span});
    if (inner)
      push(Punct{'!', Spacing::kAlone, span});
    TokenStream attr;
    attr.push_back(Ident{"doc", false, span});
    attr.push_back(Punct{'=', Spacing::kAlone, span});
    attr.push_back(Literal{std::move(text), span});
    push(Group{Delimiter::kBracket, std::move(attr), span, span, span});
    return Unit{};
  }

  // --- Identifiers and prefixed literals ----------------------------------

  Expected<Unit> word(std::size_t start) {
    const char32_t c = cp();
    const char32_t c1 = cp(1);
    const char32_t c2 = cp(2);
    if (c == 'r') {
      if (c1 == '#' && is_ident_start(c2))
        return raw_ident(start);
      if (c1 == '#' || c1 == '"')
        return raw_string(start, 1, QuoteKind::kRawStr);
    } else if (c == 'b' || c == 'c') {
      const bool bytes = c == 'b';
      if (bytes && c1 == '\'')
        return quoted_char(start, 1, QuoteKind::kByte);
      if (c1 == '"')
        return quoted_string(start, 1, bytes ? QuoteKind::kByteStr : QuoteKind::kCStr);
      if (c1 == 'r' && (c2 == '"' || c2 == '#')) {
        return raw_string(start, 2, bytes ? QuoteKind::kRawByteStr : QuoteKind::kRawCStr);
      }
    }
    ++pos_;
    eat_ident_continue();
    std::string text = slice(start, pos_);
    const char32_t next = cp();
    if (next == '#' || next == '"' || next == '\'') {
      return error_at(start, "prefix `" + text + "` is unknown");
    }
    push(Ident{std::move(text), false, token_span(start)});
    return Unit{};
  }

  // `r#name`: `pos_` is at the `r`.
  Expected<Unit> raw_ident(std::size_t start) {
    pos_ += 3;
    eat_ident_continue();
    std::string name = slice(start + 2, pos_);
    if (is_reserved_raw_name(name))
      return error_at(start, "`" + name + "` cannot be a raw identifier");
    push(Ident{std::move(name), true, token_span(start)});
    return Unit{};
  }

  void eat_suffix() {
    if (!is_ident_start(cp()))
      return;
    ++pos_;
    eat_ident_continue();
  }

  Expected<Unit> finish_quoted(std::size_t start, std::size_t body_begin, std::size_t body_end,
                               QuoteKind kind) {
    eat_suffix();
    KV_TRY(lexing::check_literal_body(chars_between(body_begin, body_end), kind, chars_[start]));
    push(Literal{slice(start, pos_), token_span(start)});
    return Unit{};
  }

  // `'c'` or `b'c'`; `prefix` characters come before the quote. Where the
  // literal ends follows rustc, so that `'ab'` is one (invalid) literal.
  Expected<Unit> quoted_char(std::size_t start, std::size_t prefix, QuoteKind kind) {
    pos_ = start + prefix + 1;
    const std::size_t body_begin = pos_;
    if (cp(1) == '\'' && cp() != '\\' && cp() != kEof) {
      pos_ += 2;
      return finish_quoted(start, body_begin, pos_ - 1, kind);
    }
    for (;;) {
      const char32_t c = cp();
      if (c == '\'') {
        ++pos_;
        return finish_quoted(start, body_begin, pos_ - 1, kind);
      }
      if (c == '/' || c == kEof || (c == '\n' && cp(1) != '\''))
        break;
      advance(c == '\\' ? 2 : 1);
    }
    return error_at(start, kind == QuoteKind::kChar ? "unterminated character literal"
                                                    : "unterminated byte constant");
  }

  Expected<Unit> quoted_string(std::size_t start, std::size_t prefix, QuoteKind kind) {
    pos_ = start + prefix + 1;
    const std::size_t body_begin = pos_;
    for (;;) {
      const char32_t c = cp();
      if (c == '"')
        break;
      if (c == kEof) {
        return error_at(start, kind == QuoteKind::kStr ? "unterminated double quote string"
                               : kind == QuoteKind::kByteStr
                                   ? "unterminated double quote byte string"
                                   : "unterminated C string");
      }
      advance(c == '\\' && (cp(1) == '\\' || cp(1) == '"') ? 2 : 1);
    }
    ++pos_;
    return finish_quoted(start, body_begin, pos_ - 1, kind);
  }

  // `r#"..."#` and its byte and C forms; `prefix` is `r`, `br` or `cr`.
  Expected<Unit> raw_string(std::size_t start, std::size_t prefix, QuoteKind kind) {
    pos_ = start + prefix;
    std::size_t hashes = 0;
    while (cp() == '#') {
      ++hashes;
      ++pos_;
    }
    if (cp() == kEof)
      return error_at(start, "unterminated raw string");
    if (cp() != '"') {
      return error_at(pos_,
                      "found invalid character; only `#` is allowed in raw string "
                      "delimitation: " +
                          quoted(cp()));
    }
    if (hashes > 255) {
      return error_at(start,
                      "too many `#` symbols: raw strings may be delimited by up to 255 `#` "
                      "symbols, but found " +
                          std::to_string(hashes));
    }
    ++pos_;
    const std::size_t body_begin = pos_;
    for (;;) {
      const char32_t c = cp();
      if (c == kEof)
        return error_at(start, "unterminated raw string");
      ++pos_;
      if (c != '"')
        continue;
      const std::size_t body_end = pos_ - 1;
      std::size_t closing = 0;
      while (closing < hashes && cp() == '#') {
        ++closing;
        ++pos_;
      }
      if (closing == hashes)
        return finish_quoted(start, body_begin, body_end, kind);
    }
  }

  // --- Lifetimes and character literals -----------------------------------

  Expected<Unit> quote(std::size_t start) {
    const char32_t c1 = cp(1);
    const char32_t c2 = cp(2);
    const bool can_be_lifetime = c2 != '\'' && (is_ident_start(c1) || is_digit(c1));
    if (!can_be_lifetime)
      return quoted_char(start, 0, QuoteKind::kChar);
    ++pos_;
    if (c1 == 'r' && c2 == '#' && is_ident_start(cp(2))) {
      const std::size_t name_at = pos_;
      pos_ += 3;
      eat_ident_continue();
      std::string name = slice(name_at + 2, pos_);
      if (is_reserved_raw_name(name)) {
        return error_at(start, "`" + name + "` cannot be a raw lifetime");
      }
      push_punct('\'', start, Spacing::kJoint);
      push(Ident{std::move(name), true, token_span(name_at)});
      return Unit{};
    }
    const std::size_t name_at = pos_;
    const bool starts_with_number = is_digit(c1);
    ++pos_;
    eat_ident_continue();
    if (cp() == '\'')
      return error_at(start, "character literal may only contain one codepoint");
    if (starts_with_number)
      return error_at(start, "lifetimes cannot start with a number");
    if (cp() == '#')
      return error_at(start, "prefix `'" + slice(name_at, pos_) + "` is unknown");
    push_punct('\'', start, Spacing::kJoint);
    push(Ident{slice(name_at, pos_), false, token_span(name_at)});
    return Unit{};
  }

  // --- Numbers ------------------------------------------------------------

  bool eat_digits(bool hex) {
    bool any = false;
    for (;; ++pos_) {
      const char32_t c = cp();
      if (c == '_')
        continue;
      if (!(hex ? is_hex_digit(c) : is_digit(c)))
        return any;
      any = true;
    }
  }

  Expected<Unit> number(std::size_t start) {
    int base = 10;
    bool empty = false;
    const char32_t first = cp();
    ++pos_;
    std::size_t digits_at = start;
    if (first == '0' && (cp() == 'b' || cp() == 'o' || cp() == 'x')) {
      base = cp() == 'b' ? 2 : cp() == 'o' ? 8 : 16;
      ++pos_;
      digits_at = pos_;
      empty = !eat_digits(base == 16);
    } else {
      eat_digits(false);
    }
    bool is_float = false;
    if (!empty) {
      // `1..2`, `1.foo()` and `1.e3` keep the integer alone.
      if (cp() == '.' && cp(1) != '.' && !is_ident_start(cp(1))) {
        ++pos_;
        is_float = true;
        if (is_digit(cp())) {
          eat_digits(false);
          if (cp() == 'e' || cp() == 'E')
            KV_TRY(exponent(start));
        }
      } else if (cp() == 'e' || cp() == 'E') {
        is_float = true;
        KV_TRY(exponent(start));
      }
    }
    const std::size_t digits_end = pos_;
    eat_suffix();
    if (empty)
      return error_at(start, "no valid digits found for number");
    if (is_float && base != 10) {
      return error_at(start, std::string(base == 16  ? "hexadecimal"
                                         : base == 8 ? "octal"
                                                     : "binary") +
                                 " float literal is not supported");
    }
    if (base == 2 || base == 8) {
      for (std::size_t i = digits_at; i < digits_end; ++i) {
        const char32_t c = chars_[i].cp;
        if (c != '_' && static_cast<int>(c - '0') >= base) {
          return error_at(i, "invalid digit for a base " + std::to_string(base) + " literal");
        }
      }
    }
    push(Literal{slice(start, pos_), token_span(start)});
    return Unit{};
  }

  // `pos_` is at the `e` of an exponent.
  Expected<Unit> exponent(std::size_t start) {
    ++pos_;
    if (cp() == '+' || cp() == '-')
      ++pos_;
    if (!eat_digits(false))
      return error_at(start, "expected at least one digit in exponent");
    return Unit{};
  }

  const std::string& text_;
  const std::vector<lexing::SourceChar>& chars_;
  std::optional<Span> fixed_;
  std::size_t pos_ = 0;
  // Position right after the last punctuation character pushed, while it is
  // the last token; a punctuation character starting there makes it joint.
  std::size_t joint_at_ = kNone;
  std::vector<Frame> frames_;
};

}  // namespace

Expected<TokenStream> lex(std::string_view source, const LexOptions& options) {
  Expected<TokenStream> result = [&]() -> Expected<TokenStream> {
    KV_TRY_ASSIGN(decoded, lexing::decode_source(source));
    return Lexer(decoded, options).run();
  }();
  if (result || !options.fixed_span)
    return result;
  // Tokens with a fixed span are template tokens: keep the span, and put
  // the position in the message so the template can be fixed.
  const Error& e = result.error();
  return Error(*options.fixed_span, e.message + " (at line " + std::to_string(e.start.line()) +
                                        ", column " + std::to_string(e.start.column()) + ")");
}

}  // namespace kestvec
