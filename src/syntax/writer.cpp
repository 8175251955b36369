#include "syntax/writer.hpp"

namespace kestvec::plain {
namespace {

constexpr std::uint8_t kIdentTag = 0x01;
constexpr std::uint8_t kPunctTag = 0x02;
constexpr std::uint8_t kLiteralTag = 0x03;
constexpr std::uint8_t kOpenTag = 0x04;
constexpr std::uint8_t kCloseTag = 0x05;
constexpr std::uint8_t kTextTag = 0x06;
constexpr std::uint8_t kRunTag = 0x07;
constexpr std::uint8_t kHandlesTag = 0x08;
constexpr std::uint8_t kLastRunTag = 0x09;
constexpr std::uint8_t kKeepTag = 0x0A;
constexpr std::uint8_t kPieceTag = 0x0B;
constexpr std::uint8_t kLastPieceTag = 0x0C;

std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// The size of the record at `at` of records this writer wrote.
std::size_t record_size(const Bytes& b, std::size_t at) {
  switch (b[at]) {
    case kIdentTag:
    case kLiteralTag:
      return 9 + u32_at(b, at + 5);
    case kPunctTag:
      return 7;
    case kOpenTag:
      return 6;
    case kCloseTag:
      return 1;
    case kHandlesTag:
      return 9;
    default:  // Run and LastRun
      return 5;
  }
}

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || c == '_';
}

bool is_word_char(char c) {
  return is_name_char(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_punct_char(char c) {
  return !is_space(c) && !is_word_char(c) && c != '(' && c != ')' && c != '[' && c != ']' &&
         c != '{' && c != '}';
}

}  // namespace

void Writer::text_char(char c) {
  if (in_string_) {
    in_string_ = escape_ || c != '"';
    escape_ = !escape_ && c == '\\';
    pending_.ch(c);
    return;
  }
  if (c == '"') {
    in_string_ = true;
  } else if (c == '(' || c == '[' || c == '{') {
    open_.push(OpenDelim{pending_.size(), c == '(' ? ')' : c == '[' ? ']' : '}', false});
  } else if (c == ')' || c == ']' || c == '}') {
    if (open_.empty() || open_.back().close != c) {
      ok_ = false;
      return;
    }
    const bool record = open_.back().record;
    open_.resize(open_.size() - 1);
    if (record) {
      flush();
      records_.u8(kCloseTag);
      handles_next_ = kCallSite;
      return;
    }
  }
  pending_.ch(c);
}

// The characters outside string literals that `text_char` must see one
// by one: the brackets and the quote.
struct Specials {
  bool at[256] = {};
  constexpr Specials() {
    const char chars[] = "()[]{}\"";
    for (std::size_t i = 0; i + 1 < sizeof chars; ++i)
      at[static_cast<unsigned char>(chars[i])] = true;
  }
};
constexpr Specials kSpecials;

void Writer::text(Str text) {
  // What lies between the special characters goes in at once; in a
  // string literal, they are its quote and its escapes.
  for (std::size_t i = 0; i < text.size;) {
    std::size_t plain = i;
    if (!in_string_) {
      while (plain < text.size && !kSpecials.at[static_cast<unsigned char>(text[plain])])
        ++plain;
    } else if (!escape_) {
      while (plain < text.size && text[plain] != '"' && text[plain] != '\\')
        ++plain;
    }
    pending_.append(reinterpret_cast<const std::uint8_t*>(text.data) + i, plain - i);
    if (plain < text.size)
      text_char(text[plain++]);
    i = plain;
  }
}

void Writer::write(Str tmpl, const Fill* fills, std::size_t count) {
  for (std::size_t i = 0; i < tmpl.size; ++i) {
    // The text up to the next `{`, at once.
    std::size_t brace = i;
    while (brace < tmpl.size && tmpl[brace] != '{')
      ++brace;
    text(Str(tmpl.data + i, brace - i));
    i = brace;
    if (i == tmpl.size)
      break;
    const Fill* fill = nullptr;
    std::size_t end = i + 1;
    if (tmpl[i] == '{') {
      while (end < tmpl.size && is_name_char(tmpl[end]))
        ++end;
      if (end < tmpl.size && tmpl[end] == '}' && end > i + 1) {
        const Str name(tmpl.data + i + 1, end - i - 1);
        for (std::size_t k = 0; k < count && fill == nullptr; ++k)
          fill = fills[k].name == name ? &fills[k] : nullptr;
      }
    }
    if (fill == nullptr) {
      text_char(tmpl[i]);
      continue;
    }
    switch (fill->kind) {
      case Fill::Kind::kText:
        text(fill->text);
        break;
      case Fill::Kind::kLiteral:
        pending_.text(fill->text);
        break;
      case Fill::Kind::kTokens:
        tokens(fill->tokens);
        break;
      case Fill::Kind::kIdent:
        ident(fill->text, fill->span);
        break;
      case Fill::Kind::kCall:
        fill->call(*this, fill->context);
        break;
    }
    i = end;
  }
}

void Writer::open_records() {
  std::size_t from = 0;
  for (OpenDelim& d : open_) {
    if (d.record)
      continue;
    run(from, d.at);
    records_.u8(kOpenTag);
    records_.u32(kCallSite);
    records_.u8(d.close == ')' ? 0 : d.close == '}' ? 1 : 2);
    handles_next_ = kCallSite;
    d.record = true;
    from = d.at + 1;
  }
  run(from, pending_.size());
  pending_.clear();
}

void Writer::run(std::size_t from, std::size_t to) {
  bool blank = true;
  for (std::size_t i = from; i < to && blank; ++i)
    blank = is_space(static_cast<char>(pending_[i]));
  if (blank)
    return;
  // Into the text, in parentheses, unless it is there already.
  const std::size_t at = text_.size();
  text_.ch('(');
  text_.append(pending_.data() + from, to - from);
  text_.ch(')');
  bool added = false;
  const std::uint32_t index = runs_.find_or_add(text_, at, text_.size() - at, added);
  if (!added) {
    text_.resize(at);
    // Named before: that was not its last time.
    records_[last_named_[index]] = kRunTag;
    last_named_[index] = records_.size();
  } else {
    last_named_.push(records_.size());
  }
  records_.u8(kLastRunTag);
  records_.u32(index);
  handles_next_ = kCallSite;
}

std::uint32_t Distinct::find_or_add(const Bytes& buffer, std::size_t at, std::size_t size,
                                    bool& added) {
  const std::uint8_t* bytes = buffer.data() + at;
  // Eight bytes at a time: runs hold long string literals.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < size; ++i)
    h = (h ^ bytes[i]) * 0x100000001B3ull;
  h ^= h >> 29;
  const auto hash = static_cast<std::uint32_t>(h);
  if (2 * (entries_.size() + 1) > slots_.size()) {
    // Doubles the table (from 64 slots) and places every entry again.
    const std::size_t slots = slots_.size() < 64 ? 64 : 2 * slots_.size();
    slots_.resize(slots);
    for (std::uint32_t& slot : slots_)
      slot = kEmpty;
    for (std::uint32_t k = 0; k < entries_.size(); ++k) {
      std::size_t i = entries_[k].hash & (slots - 1);
      while (slots_[i] != kEmpty)
        i = (i + 1) & (slots - 1);
      slots_[i] = k;
    }
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint32_t k = slots_[i];
    if (k == kEmpty) {
      slots_[i] = static_cast<std::uint32_t>(entries_.size());
      entries_.push(Entry{at, size, hash});
      added = true;
      return slots_[i];
    }
    const Entry& e = entries_[k];
    if (e.hash == hash && e.size == size && std::memcmp(buffer.data() + e.at, bytes, size) == 0) {
      added = false;
      return k;
    }
  }
}

void Writer::handles(std::uint32_t first, std::uint32_t count) {
  if (first == handles_next_) {
    // The ids right after those of the record before: one record for all
    // (the record names each id's tree in turn).
    std::uint32_t total = 0;
    for (int k = 0; k < 4; ++k)
      total |= std::uint32_t{records_[handles_at_ + 5 + static_cast<std::size_t>(k)]} << (8 * k);
    records_.set_u32(handles_at_ + 5, total + count);
  } else {
    handles_at_ = records_.size();
    records_.u8(kHandlesTag);
    records_.u32(first);
    records_.u32(count);
  }
  handles_next_ = first + count;
}

// A token of the input without a span the bridge can name: spelled out.
void Writer::token_record(std::uint32_t i) {
  const Token& t = input_[i];
  handles_next_ = kCallSite;
  switch (t.kind) {
    case Kind::kIdent:
      records_.u8(kIdentTag);
      records_.u32(t.span);
      records_.u32(t.len + (t.raw ? 2 : 0));
      if (t.raw)
        records_.text("r#");
      records_.text(t.str());
      return;
    case Kind::kPunct:
      records_.u8(kPunctTag);
      records_.u32(t.span);
      records_.u8(t.ch);
      records_.u8(t.joint ? 1 : 0);
      return;
    case Kind::kLiteral:
      records_.u8(kLiteralTag);
      records_.u32(t.span);
      records_.u32(t.len);
      records_.text(t.str());
      return;
    case Kind::kOpen:
      records_.u8(kOpenTag);
      records_.u32(t.span);
      records_.u8(t.ch);
      return;
    case Kind::kClose:
      records_.u8(kCloseTag);
      return;
  }
}

void Writer::tokens(Range r) {
  if (r.empty())
    return;
  open_records();
  for (std::uint32_t i = r.begin; i < r.end;) {
    const Token& t = input_[i];
    // An invisible group's delimiter whose partner is outside the range:
    // its tokens stand in the range without it, as they do in the item.
    const bool whole = t.kind != Kind::kClose && (t.kind != Kind::kOpen || t.match < r.end);
    if (!whole) {
      ++i;
      continue;
    }
    const std::uint32_t next = t.kind == Kind::kOpen ? t.match + 1 : i + 1;
    if (!t.numbered) {
      // Spelled out, contents and all: the call site's tokens, and any
      // the bridge could not hand back by their ids.
      for (std::uint32_t k = i; k < next; ++k)
        token_record(k);
    } else {
      handles(t.span, 1);
    }
    i = next;
  }
}

void Writer::ident(Str name, std::uint32_t span) {
  if (span == kCallSite) {
    text_char(' ');
    text(name);
    text_char(' ');
    return;
  }
  text_record(kIdentTag, name, span);
}

void Writer::text_record(std::uint8_t tag, Str text, std::uint32_t span) {
  open_records();
  records_.u8(tag);
  records_.u32(span);
  records_.u32(static_cast<std::uint32_t>(text.size));
  records_.text(text);
  handles_next_ = kCallSite;
}

void Writer::punct(char c, bool joint, std::uint32_t span) {
  open_records();
  records_.u8(kPunctTag);
  records_.u32(span);
  records_.u8(static_cast<std::uint8_t>(c));
  records_.u8(joint ? 1 : 0);
  handles_next_ = kCallSite;
}

void Writer::literal(Str text, std::uint32_t span) {
  text_record(kLiteralTag, text, span);
}

void Writer::open_record(std::uint8_t delim, std::uint32_t span) {
  open_records();
  records_.u8(kOpenTag);
  records_.u32(span);
  records_.u8(delim);
  handles_next_ = kCallSite;
  const char close = delim == 0 ? ')' : delim == 1 ? '}' : ']';
  open_.push(OpenDelim{pending_.size(), close, true});
}

void Writer::open(std::uint32_t open) {
  open_record(input_[open].ch, input_[open].span);
}

void Writer::spanned(Str text, std::uint32_t span) {
  if (span == kCallSite) {
    this->text(text);
    return;
  }
  for (std::size_t i = 0; i < text.size;) {
    const char c = text[i];
    if (is_space(c)) {
      ++i;
    } else if (c == '(' || c == '[' || c == '{') {
      open_record(c == '(' ? 0 : c == '{' ? 1 : 2, span);
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      text_char(c);
      ++i;
    } else if (is_word_char(c)) {
      std::size_t end = i;
      while (end < text.size && is_word_char(text[end]))
        ++end;
      ident(Str(text.data + i, end - i), span);
      i = end;
    } else {
      // A `'` is joint to the identifier of its lifetime; anything else to
      // the punctuation right after it, but a lifetime's `'`.
      const char next = i + 1 < text.size ? text[i + 1] : ' ';
      const bool joint = c == '\'' ? is_word_char(next) : is_punct_char(next) && next != '\'';
      punct(c, joint, span);
      ++i;
    }
  }
}

// The user's tokens and the identifiers made with their spans recur (a
// field's type, its name, its size's constant): a Handles or Ident record
// written more than once is kept the first time (a Keep record before it)
// and named by its piece's index after (Piece, and LastPiece the last
// time), so the bridge makes its trees once.
void Writer::name_recurring_records() {
  struct Use {
    std::size_t at;
    std::size_t size;
    std::uint32_t index;
  };
  Distinct distinct;
  Array<Use> uses;
  Array<std::uint32_t> count;
  bool any = false;
  for (std::size_t at = 0; at < records_.size();) {
    const std::size_t size = record_size(records_, at);
    if (records_[at] == kHandlesTag || records_[at] == kIdentTag) {
      bool added = false;
      const std::uint32_t index = distinct.find_or_add(records_, at, size, added);
      if (added)
        count.push(0);
      any = any || !added;
      ++count[index];
      uses.push(Use{at, size, index});
    }
    at += size;
  }
  if (!any)
    return;
  // Each recurring record's piece, and how often it has been named.
  Array<std::uint32_t> piece;
  Array<std::uint32_t> named;
  piece.resize(count.size());
  named.resize(count.size());
  for (std::size_t k = 0; k < count.size(); ++k)
    named[k] = 0;
  std::uint32_t next_piece = 0;
  Bytes out;
  out.reserve(records_.size());
  std::size_t copied = 0;
  for (const Use& use : uses) {
    if (count[use.index] == 1)
      continue;
    out.append(records_.data() + copied, use.at - copied);
    copied = use.at + use.size;
    if (named[use.index]++ == 0) {
      out.u8(kKeepTag);
      out.append(records_.data() + use.at, use.size);
      piece[use.index] = next_piece++;
    } else {
      out.u8(named[use.index] == count[use.index] ? kLastPieceTag : kPieceTag);
      out.u32(piece[use.index]);
    }
  }
  out.append(records_.data() + copied, records_.size() - copied);
  records_ = static_cast<Bytes&&>(out);
}

bool Writer::finish(Bytes& out) {
  flush();
  if (!ok_ || !open_.empty())
    return false;
  name_recurring_records();
  out.clear();
  out.reserve(9 + text_.size() + records_.size());
  out.u8(kTextTag);
  out.u32(static_cast<std::uint32_t>(runs_.size()));
  out.u32(static_cast<std::uint32_t>(text_.size()));
  out.append(text_.data(), text_.size());
  out.append(records_.data(), records_.size());
  return true;
}

}  // namespace kestvec::plain
