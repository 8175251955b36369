/*
 * Builds tokens, converts between a string's value and the literal text that spells it, joins
 * streams and recognises keywords. `make_string_literal` escapes a value into quoted text, and
 * `string_literal_value` reads such text back, giving nothing for a form it does not accept. No
 * function keeps state between calls; each hands back a new value or an answer, except `extend`,
 * which grows its `head` in place.
 */
#include "syntax/token.hpp"

#include <algorithm>
#include <array>
#include <iterator>

#include "syntax/lex_chars.hpp"

namespace kestvec {

std::string nesting_too_deep_message() {
  return "nesting too deep: more than " + std::to_string(kMaxNestingDepth) + " levels";
}

Span TokenTree::span() const {
  // The lambda is instantiated for each alternative of the variant, so a new kind of tree compiles
  // here only if it has a `span` member.
  return std::visit([](const auto& t) { return t.span; }, value);
}

bool TokenTree::is_ident(std::string_view text) const {
  const Ident* id = ident();
  // A raw identifier never matches: `r#fn` holds the text `fn` but must not be taken for the
  // keyword.
  return id != nullptr && !id->raw && id->text == text;
}

bool TokenTree::is_punct(char ch) const {
  const Punct* p = punct();
  return p != nullptr && p->ch == ch;
}

Ident make_ident(std::string_view text, Span span) {
  // The prefix moves into the flag: `r#try` is stored as `try` with raw set.
  if (text.starts_with("r#"))
    return Ident{std::string(text.substr(2)), true, span};
  return Ident{std::string(text), false, span};
}

Punct make_punct(char ch, Spacing spacing, Span span) {
  return Punct{ch, spacing, span};
}

Group make_group(Delimiter delimiter, TokenStream stream, Span span) {
  return Group{delimiter, std::move(stream), span, span, span};
}

Literal make_string_literal(std::string_view value, Span span) {
  std::string text = "\"";
  // Bytes are read unsigned; as a negative `char`, a UTF-8 byte would pass the `c < 0x20` test
  // below and be escaped.
  for (unsigned char c : value) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\0':
        text += "\\0";
        break;
      default:
        // Other control bytes become two hex digits: 0x1b has high half 1 and low half b, giving
        // `\x1b`.
        if (c < 0x20 || c == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          text += "\\x";
          text += kHex[c >> 4];
          text += kHex[c & 0xf];
        } else {
          // Bytes of multi-byte UTF-8 sequences pass through unchanged.
          text += static_cast<char>(c);
        }
    }
  }
  text += '"';
  return Literal{std::move(text), span};
}

std::optional<std::string> string_literal_value(const Literal& literal) {
  const std::string_view text = literal.text;
  // Raw and byte strings fail the first-character test and suffixed ones the last. The size test
  // keeps a lone `"` from serving as both quotes.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return std::nullopt;
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out += body[i];
      continue;
    }
    // A backslash with nothing after it escaped the closing quote, as in `"a\"`, so the literal
    // has no end.
    if (++i >= body.size())
      return std::nullopt;
    switch (body[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      case '\'':
        out += '\'';
        break;
      case '"':
        out += '"';
        break;
      case 'x': {
        if (i + 2 >= body.size())
          return std::nullopt;
        const int hi = lexing::hex_value(static_cast<unsigned char>(body[i + 1]));
        const int lo = lexing::hex_value(static_cast<unsigned char>(body[i + 2]));
        // `\x` stops at `\x7f`, as in Rust strings; a larger byte could break the UTF-8 of the
        // result.
        if (hi < 0 || lo < 0 || hi > 7)
          return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      case 'u': {
        const std::size_t close = body.find('}', i);
        if (i + 1 >= body.size() || body[i + 1] != '{' || close == std::string_view::npos) {
          return std::nullopt;
        }
        std::uint32_t cp = 0;
        for (std::size_t k = i + 2; k < close; ++k) {
          if (body[k] == '_')
            continue;
          const int d = lexing::hex_value(static_cast<unsigned char>(body[k]));
          // Testing `cp` before each digit keeps the next step within 32 bits: at most 0x10FFFF *
          // 16 + 15. The last digit can still pass the limit, hence the test after the loop.
          if (d < 0 || cp > 0x10FFFF)
            return std::nullopt;
          cp = cp * 16 + static_cast<std::uint32_t>(d);
        }
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
          return std::nullopt;
        lexing::append_utf8(out, static_cast<char32_t>(cp));
        // Stops on the `}`, which the loop's own increment then passes.
        i = close;
        break;
      }
      case '\n':
        // A line continuation skips the newline and the whitespace after it.
        while (i + 1 < body.size() && (body[i + 1] == ' ' || body[i + 1] == '\t' ||
                                       body[i + 1] == '\n' || body[i + 1] == '\r')) {
          ++i;
        }
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

Literal make_int_literal(std::uint64_t value, std::string_view suffix, Span span) {
  std::string text = std::to_string(value);
  text += suffix;
  return Literal{std::move(text), span};
}

void extend(TokenStream& head, const TokenStream& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
}

void extend(TokenStream& head, TokenStream&& tail) {
  // `tail` keeps its length but holds moved-from trees, so the caller should only clear, reassign
  // or drop it.
  head.insert(head.end(), std::make_move_iterator(tail.begin()),
              std::make_move_iterator(tail.end()));
}

bool is_keyword(std::string_view text) {
  // Strict keywords of every edition, and the reserved ones.
  static constexpr std::array<std::string_view, 51> kKeywords = {
      "Self",  "abstract", "as",     "async",  "await",  "become",  "box",      "break",
      "const", "continue", "crate",  "do",     "dyn",    "else",    "enum",     "extern",
      "false", "final",    "fn",     "for",    "if",     "impl",    "in",       "let",
      "loop",  "macro",    "match",  "mod",    "move",   "mut",     "override", "priv",
      "pub",   "ref",      "return", "self",   "static", "struct",  "super",    "trait",
      "true",  "try",      "type",   "typeof", "unsafe", "unsized", "use",      "virtual",
      "where", "while",    "yield",
  };
  // The match is exact and case-sensitive; contextual words such as `union` are not listed and
  // give false.
  return std::find(kKeywords.begin(), kKeywords.end(), text) != kKeywords.end();
}

}  // namespace kestvec
