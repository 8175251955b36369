/*
 * Decodes the input's byte records into the flat token array and answers questions about token
 * text. `decode` takes one record per turn through a `WireReader`, whose position all reads share,
 * and checks each field before the token is pushed. A stack of open groups pairs the delimiters,
 * and once the stream is complete `mark_numbered` decides whether its ids can be relied on. The
 * first problem ends the work with a filled-in `Failure`.
 */
#include "syntax/tokens.hpp"

namespace kestvec::plain {

bool is_utf8(const std::uint8_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t b0 = s[i];
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    std::uint32_t c = 0;
    std::uint32_t min = 0;
    // 0xC0 and 0xC1 could begin only overlong forms, and bytes above 0xF4 only values past
    // 0x10FFFF, so they are refused with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2, min = 0x80, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3, min = 0x800, c = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4, min = 0x10000, c = b0 & 0x07;
    } else {
      return false;
    }
    // Written as a subtraction because `i < n` holds here, so nothing can wrap.
    if (n - i < len)
      return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        return false;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // The lead byte alone does not settle the range: E0 80 80 gives 0, below its minimum of 0x800,
    // and ED A0 80 gives the surrogate 0xD800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

namespace {

// Brackets, quotes, `_` and the backslash give false, so a punctuation record holding one is
// refused.
bool is_punct_char(std::uint8_t c) {
  switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '~':
    case '+':
    case '-':
    case '*':
    case '/':
    case '%':
    case '^':
    case '&':
    case '|':
    case '@':
    case '.':
    case ',':
    case ';':
    case ':':
    case '#':
    case '$':
    case '?':
    case '\'':
      return true;
    default:
      return false;
  }
}

// Reads the wire's records one at a time.
struct WireReader {
  const std::uint8_t* p;
  std::size_t n;
  // Never passes `n`; the length checks rely on this, as `n - pos` would otherwise wrap.
  std::size_t pos;
  Failure& failure;

  // Returns false so that a caller can return the call itself. It replaces the whole failure, so
  // arguments must be added with `with` afterwards.
  bool fail(Msg msg, std::uint32_t span = kCallSite) {
    failure = Failure{};
    failure.msg = msg;
    failure.span = span;
    return false;
  }
  bool u8(std::uint8_t& v) {
    if (pos == n)
      return fail(Msg::kWireTruncated);
    v = p[pos++];
    return true;
  }
  bool u32(std::uint32_t& v) {
    if (n - pos < 4)
      return fail(Msg::kWireTruncated);
    // Little-endian and assembled by bytes, so alignment does not matter: 01 02 00 00 reads as
    // 513.
    v = std::uint32_t{p[pos]} | std::uint32_t{p[pos + 1]} << 8 | std::uint32_t{p[pos + 2]} << 16 |
        std::uint32_t{p[pos + 3]} << 24;
    pos += 4;
    return true;
  }
  // A length-prefixed, non-empty UTF-8 text.
  bool text(Token& t, Msg empty, Msg bad_utf8) {
    std::uint32_t len = 0;
    if (!u32(len))
      return false;
    if (n - pos < len)
      return fail(Msg::kWireTruncated);
    if (len == 0)
      return fail(empty, t.span);
    if (!is_utf8(p + pos, len))
      return fail(bad_utf8, t.span);
    t.text = reinterpret_cast<const char*>(p + pos);
    t.len = len;
    pos += len;
    return true;
  }
};

// Text the compiler could have made an identifier of: no ASCII character
// but letters, digits and `_`, and no digit first, or `$crate`. Characters
// past ASCII are taken as they come (the compiler has checked them), so
// that a stream of ours never writes text back that does not lex.
bool is_identifier_text(Str text) {
  if (text == "$crate")
    return true;
  // Empty text would pass this loop; `decode` has refused it by then.
  for (std::size_t i = 0; i < text.size; ++i) {
    const char c = text[i];
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                      (i > 0 && c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    if (!word)
      return false;
  }
  return true;
}

}  // namespace

bool mark_numbered(Array<Token>& tokens, std::uint32_t first) {
  // All or nothing: one token off the numbering may share its id with
  // another, which the bridge would then hand back in its place.
  bool numbered = true;
  std::uint32_t place = 0;
  for (const Token& t : tokens) {
    // A close shares its group's id and is skipped: `a ( b )` counted from 7 needs the ids 7, 8
    // and 9.
    if (t.kind != Kind::kClose)
      numbered = numbered && t.span == first + place++;
  }
  // Every flag is written again, so a later call with another `first` fully replaces the earlier
  // result.
  for (Token& t : tokens)
    t.numbered = numbered && t.kind != Kind::kClose;
  return numbered;
}

std::uint32_t id_count(const Array<Token>& tokens) {
  std::uint32_t count = 0;
  for (const Token& t : tokens)
    count += t.kind == Kind::kClose ? 0 : 1;
  return count;
}

// After a false return, `out` may still hold the tokens read before the failure, with groups
// unmatched.
bool decode(const std::uint8_t* bytes, std::size_t size, Array<Token>& out, Failure& failure) {
  out.clear();
  // Records are at least 6 bytes but for a Close: a fair first guess.
  out.reserve(size / 6 + 1);
  WireReader in{bytes, size, 0, failure};
  // The open groups, innermost last.
  Array<std::uint32_t> open;
  while (in.pos < size) {
    const std::size_t at = in.pos;
    const std::uint8_t tag = bytes[in.pos++];
    Token t{};
    // A close is its tag byte alone, so it is handled before any span is read.
    if (tag == 0x05) {
      if (open.empty()) {
        in.fail(Msg::kWireUnbalanced);
        failure.with(std::uint64_t{at});
        return false;
      }
      const std::uint32_t first = open.back();
      open.resize(open.size() - 1);
      // Copying the open record gives the close its delimiter and span.
      t = out[first];
      t.kind = Kind::kClose;
      t.match = first;
      // The close is pushed next, so the current size is its index: in `( a )` the open gets 2 and
      // the close 0.
      out[first].match = static_cast<std::uint32_t>(out.size());
      out.push(t);
      continue;
    }
    if (tag < 0x01 || tag > 0x04) {
      in.fail(Msg::kWireUnknownTag);
      failure.with(std::uint64_t{tag}).with(std::uint64_t{at});
      return false;
    }
    if (!in.u32(t.span))
      return false;
    if (tag == 0x01) {
      t.kind = Kind::kIdent;
      if (!in.text(t, Msg::kWireEmptyIdent, Msg::kWireIdentUtf8))
        return false;
      if (t.str().starts_with("r#")) {
        if (t.len == 2)
          return in.fail(Msg::kWireEmptyRaw, t.span);
        t.raw = true;
        // Only the view moves, so `r#` still lies just before `text`, where `Token::spelling`
        // reaches back for it.
        t.text += 2;
        t.len -= 2;
      }
      if (!is_identifier_text(t.str()))
        return in.fail(Msg::kWireIdentChars, t.span);
    } else if (tag == 0x02) {
      t.kind = Kind::kPunct;
      std::uint8_t spacing = 0;
      if (!in.u8(t.ch) || !in.u8(spacing))
        return false;
      if (!is_punct_char(t.ch)) {
        in.fail(Msg::kWirePunct, t.span);
        failure.with(std::uint64_t{t.ch});
        return false;
      }
      if (spacing > 1) {
        in.fail(Msg::kWireSpacing, t.span);
        failure.with(std::uint64_t{spacing});
        return false;
      }
      t.joint = spacing == 1;
    } else if (tag == 0x03) {
      t.kind = Kind::kLiteral;
      if (!in.text(t, Msg::kWireEmptyLiteral, Msg::kWireLiteralUtf8))
        return false;
    } else {
      t.kind = Kind::kOpen;
      if (!in.u8(t.ch))
        return false;
      // `kNone` is the last `Delim`, so this one comparison covers the range; reordering the enum
      // would change which bytes mean what.
      if (t.ch > static_cast<std::uint8_t>(Delim::kNone)) {
        in.fail(Msg::kWireDelimiter, t.span);
        failure.with(std::uint64_t{t.ch});
        return false;
      }
      // Tested before the push: 256 groups may be open at once, and the 257th is refused.
      if (open.size() >= static_cast<std::size_t>(kMaxDepth))
        return in.fail(Msg::kNestingTooDeep, t.span);
      open.push(static_cast<std::uint32_t>(out.size()));
    }
    out.push(t);
  }
  // The innermost group left open is the one reported.
  if (!open.empty())
    return in.fail(Msg::kWireUnclosed, out[open.back()].span);
  mark_numbered(out, out.empty() ? 0 : out[0].span);
  return true;
}

bool is_keyword(Str text) {
  // Strict keywords of every edition, and the reserved ones, by length:
  // an identifier is compared with those of its own length only.
  static constexpr Str k2[] = {"as", "do", "fn", "if", "in"};
  static constexpr Str k3[] = {"box", "dyn", "for", "let", "mod",
                               "mut", "pub", "ref", "try", "use"};
  static constexpr Str k4[] = {"Self", "else", "enum", "impl", "loop",
                               "move", "priv", "self", "true", "type"};
  static constexpr Str k5[] = {"async", "await", "break", "const", "crate", "false", "final",
                               "macro", "match", "super", "trait", "where", "while", "yield"};
  static constexpr Str k6[] = {"become", "extern", "return", "static",
                               "struct", "typeof", "unsafe"};
  static constexpr Str k7[] = {"unsized", "virtual"};
  static constexpr Str k8[] = {"abstract", "continue", "override"};
  struct Bucket {
    const Str* words;
    std::size_t count;
  };
  // Indexed by length, with each count kept by hand: a word added to a list needs its count raised
  // here too.
  static constexpr Bucket kByLength[] = {
      {nullptr, 0}, {nullptr, 0}, {k2, 5}, {k3, 10}, {k4, 10}, {k5, 14}, {k6, 7}, {k7, 2}, {k8, 3},
  };
  if (text.size >= sizeof kByLength / sizeof kByLength[0])
    return false;
  // Lengths 0 and 1 find a count of 0, so `text[0]` is not read for empty text.
  const Bucket& bucket = kByLength[text.size];
  for (std::size_t i = 0; i < bucket.count; ++i) {
    if (bucket.words[i][0] == text[0] &&
        std::memcmp(bucket.words[i].data, text.data, text.size) == 0)
      return true;
  }
  return false;
}

// All four also satisfy `is_keyword`, so that test alone cannot rule a word out of a path.
bool is_path_keyword(Str text) {
  return text == "crate" || text == "self" || text == "super" || text == "Self";
}

}  // namespace kestvec::plain
