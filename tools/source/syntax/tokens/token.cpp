/*
 * Keeps the text of identifiers in one shared table and builds, inspects, compares and joins the
 * tokens that use it. A `Symbol` carries only an id: interning finds or adds the text under a
 * lock, and later reads go from the id straight to the stored entry. The literal functions work
 * both ways, turning values into source text and plain literals back into values, with nullopt
 * when the text does not fit. The box functions are the out-of-line allocation, copying and
 * freeing of literals and groups.
 */
#include "source/syntax/tokens/token.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <iterator>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "source/syntax/tokens/lex_chars.hpp"
#include "source/syntax/tokens/lex_escapes.hpp"
#include "source/syntax/tokens/lex_source.hpp"

namespace kestvec {

std::string nesting_too_deep_message() {
  return "nesting too deep: more than " + std::to_string(kMaxNestingDepth) + " levels";
}

namespace {

bool is_ascii_word_start(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_word_text(std::string_view text) {
  // The empty check comes first because `text[0]` is read next.
  if (text.empty() || !is_ascii_word_start(text[0]))
    return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_ascii_word_start(c) || (c >= '0' && c <= '9'); });
}

// The interned texts, in blocks that never move: block `b` holds
// `kFirstBlock << b` texts, so the blocks' addresses fit in a small fixed
// array and reading a text takes no lock. Texts are added under the mutex;
// a symbol reaches another thread only through something that orders it
// after its text was written.
class SymbolTable {
 public:
  // The empty text is added first and so gets id 0, the id a default `Symbol` holds.
  SymbolTable() { add(""); }

  // Lookup and insertion share one lock, so two threads interning the same new text cannot give it
  // two ids.
  std::uint32_t intern(std::string_view text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = ids_.find(text);
    return it != ids_.end() ? it->second : add(text);
  }

  // Adding `kFirstBlock` to the id makes the top bit of `v` select the block and the lower bits
  // the slot. Ids 0 to 1023 fall in block 0. Id 5000 gives v = 6024, whose bit width is 13, so
  // block 13 - 10 - 1 = 2 and slot 6024 - 4096 = 1928. The id must come from `add`, as the block
  // pointer is not checked for null.
  const std::string& text(std::uint32_t id) const {
    const std::uint64_t v = std::uint64_t{id} + kFirstBlock;
    const int block = std::bit_width(v) - kFirstBlockBits - 1;
    return blocks_[block].load(std::memory_order_acquire)[v - (kFirstBlock << block)].text;
  }

  bool is_ascii_word(std::uint32_t id) const {
    const std::uint64_t v = std::uint64_t{id} + kFirstBlock;
    const int block = std::bit_width(v) - kFirstBlockBits - 1;
    return blocks_[block].load(std::memory_order_acquire)[v - (kFirstBlock << block)].ascii_word;
  }

 private:
  static constexpr int kFirstBlockBits = 10;
  static constexpr std::uint64_t kFirstBlock = std::uint64_t{1} << kFirstBlockBits;
  // This is 23 blocks. The largest id, 2^32 - 2, gives a `v` of bit width 33, hence block 22, the
  // last one.
  static constexpr int kBlocks = 32 - kFirstBlockBits + 1;

  std::uint32_t add(std::string_view text) {
    // Tested before the increment, so `count_` cannot wrap round and hand out an id already in
    // use.
    if (count_ == std::numeric_limits<std::uint32_t>::max())
      throw std::length_error("too many distinct identifiers");
    const std::uint32_t id = count_++;
    const std::uint64_t v = std::uint64_t{id} + kFirstBlock;
    const int block = std::bit_width(v) - kFirstBlockBits - 1;
    // A relaxed load is enough: blocks are stored only in this function, which runs under the
    // mutex or in the constructor, before the table is shared.
    Entry* entries = blocks_[block].load(std::memory_order_relaxed);
    if (entries == nullptr) {
      entries = new Entry[kFirstBlock << block];
      // Pairs with the acquire loads in `text` and `is_ascii_word`: a reader that sees the pointer
      // also sees the constructed entries.
      blocks_[block].store(entries, std::memory_order_release);
    }
    Entry& slot = entries[v - (kFirstBlock << block)];
    slot.text = text;
    slot.ascii_word = is_ascii_word_text(text);
    // The key must view the slot's own string, since the parameter may view a caller's buffer that
    // goes away after the call.
    ids_.emplace(slot.text, id);
    return id;
  }

  // An interned text, and what printing it needs to know, found once.
  struct Entry {
    std::string text;
    bool ascii_word = false;
  };

  // Guards `ids_`, `count_` and the adding of entries; lookups by id do not take it.
  std::mutex mutex_;
  // Keys view the texts in the blocks.
  std::unordered_map<std::string_view, std::uint32_t> ids_;
  // The braces start every pointer at null, which `add` reads as a block not yet allocated.
  std::array<std::atomic<Entry*>, kBlocks> blocks_{};
  std::uint32_t count_ = 0;
};

// Never destroyed, so that symbols stay valid while static objects are
// destroyed at exit.
SymbolTable& symbol_table() {
  // A local static is built on first use, so static objects elsewhere can intern names whatever
  // their order of construction.
  static SymbolTable* const table = new SymbolTable;
  return *table;
}

}  // namespace

// The empty text skips the table and its lock.
std::uint32_t Symbol::intern(std::string_view text) {
  return text.empty() ? 0 : symbol_table().intern(text);
}

const std::string& Symbol::text_of(std::uint32_t id) {
  return symbol_table().text(id);
}

bool Symbol::is_ascii_word() const {
  return symbol_table().is_ascii_word(id_);
}

// The final branch relies on the variant having just four alternatives. A literal or group that
// was moved from has an empty box and must not be passed here.
void TokenTree::set_span(Span span) {
  if (Ident* i = std::get_if<Ident>(&value))
    i->span = span;
  else if (Punct* p = std::get_if<Punct>(&value))
    p->span = span;
  else if (Box<Literal>* l = std::get_if<Box<Literal>>(&value))
    (*l)->span = span;
  else
    group()->span = span;
}

bool TokenTree::is_ident(std::string_view text) const {
  const Ident* id = ident();
  // Compares characters, so asking about a name does not add it to the symbol table.
  return id != nullptr && !id->raw && id->text == text;
}

// Spacing is ignored, so the joint `+` of `+=` matches as well as a lone `+`.
bool TokenTree::is_punct(char ch) const {
  const Punct* p = punct();
  return p != nullptr && p->ch == ch;
}

// Interned straight from the view, with no string of its own on the way.
Ident make_ident(std::string_view text, Span span) {
  if (text.starts_with("r#"))
    return Ident{Symbol(text.substr(2)), true, span};
  return Ident{Symbol(text), false, span};
}

Punct make_punct(char ch, Spacing spacing, Span span) {
  return Punct{ch, spacing, span};
}

Group make_group(Delimiter delimiter, TokenStream stream, Span span) {
  return Group{delimiter, std::move(stream), span, span, span};
}

namespace {

// True for the bytes a string literal holds as they are.
bool is_plain_string_byte(unsigned char c) {
  // Bytes from 0x80 up count as plain, so multi-byte UTF-8 characters pass through whole. The
  // parameter must be unsigned for that: as a negative `char` they would fail the first test.
  return c >= 0x20 && c != 0x7f && c != '"' && c != '\\';
}

}  // namespace

Literal make_string_literal(std::string_view value, Span span) {
  std::string text;
  text.reserve(value.size() + 2);
  text += '"';
  std::size_t i = 0;
  while (i < value.size()) {
    // The bytes that need no escape, in one piece: messages are long and
    // mostly plain.
    std::size_t plain = i;
    while (plain < value.size() && is_plain_string_byte(static_cast<unsigned char>(value[plain])))
      ++plain;
    text.append(value.substr(i, plain - i));
    // Without this exit, the read below would go past the end when the value ends in a plain run.
    if (plain == value.size())
      break;
    const auto c = static_cast<unsigned char>(value[plain]);
    i = plain + 1;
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
      // Only control bytes and 0x7f get here. Both digits are written even for small values: 0x1b
      // becomes `\x1b` and 0x01 becomes `\x01`.
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        text += "\\x";
        text += kHex[c >> 4];
        text += kHex[c & 0xf];
      }
    }
  }
  text += '"';
  return Literal{std::move(text), span};
}

std::optional<std::string> string_literal_value(const Literal& literal) {
  const std::string_view text = literal.text;
  // The length test rejects a lone quote, which would pass as both front and back. Raw and byte
  // strings fail on the front, suffixed strings on the back.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return std::nullopt;
  // The lexer's own check of a string literal's body decodes it too.
  std::vector<lexing::SourceChar> body;
  body.reserve(text.size());
  for (std::size_t i = 1; i + 1 < text.size();) {
    char32_t c = 0;
    const std::size_t len = lexing::decode_utf8(text, i, c);
    // A zero length means nothing could be decoded; going on would leave `i` where it is and loop
    // forever.
    if (len == 0)
      return std::nullopt;
    // The last value counts characters, not bytes, and starts at 2 because the opening quote takes
    // 1.
    body.push_back(lexing::SourceChar{c, static_cast<std::uint32_t>(i), 1,
                                      static_cast<std::uint32_t>(body.size() + 2)});
    i += len;
  }
  const lexing::SourceChar open{'"', 0, 1, 1};
  std::string value;
  if (!lexing::check_literal_body(body, lexing::QuoteKind::kStr, open, &value))
    return std::nullopt;
  return value;
}

// For `0x1F_u8` the base is 16, the digits give 1 and then 1 * 16 + 15 = 31, `_` is skipped, `u`
// ends the digits, and the suffix `u8` is accepted. `-1` is two tokens and gives nullopt.
std::optional<std::uint64_t> get_expr_int(const TokenStream& expr) {
  // Invisible groups (a `$e:expr` of `macro_rules!`) hold the expression.
  const TokenStream* tokens = &expr;
  // Invisible groups may be nested, so this repeats. Real parentheses are not opened: `(1)` gives
  // nullopt.
  while (tokens->size() == 1 && tokens->front().group() != nullptr &&
         tokens->front().group()->delimiter == Delimiter::kNone) {
    tokens = &tokens->front().group()->stream;
  }
  if (tokens->size() != 1 || tokens->front().literal() == nullptr)
    return std::nullopt;
  const std::string& text = tokens->front().literal()->text;

  unsigned base = 10;
  std::size_t i = 0;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    i = 2;
  } else if (text.empty() || text[0] < '0' || text[0] > '9') {
    // Strings, characters, byte literals.
    return std::nullopt;
  }
  std::uint64_t value = 0;
  bool any_digit = false;
  for (; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '_')
      continue;
    // In hexadecimal, `e` and `f` are digits; elsewhere a letter starts the
    // suffix.
    const int hex = lexing::hex_value(static_cast<unsigned char>(ch));
    if (hex < 0 || (base != 16 && (ch < '0' || ch > '9')))
      break;
    const auto digit = static_cast<unsigned>(hex);
    // Catches digits such as the 2 in `0b12`.
    if (digit >= base)
      return std::nullopt;
    // Tests for overflow before it happens. With value 1844674407370955161 in base 10, digit 5
    // gives exactly UINT64_MAX and passes, while digit 6 lowers the limit to 1844674407370955160
    // and is refused.
    if (value > (UINT64_MAX - digit) / base)
      return std::nullopt;
    value = value * base + digit;
    any_digit = true;
  }
  // A prefix with no digits after it, such as `0x_`, is not a number.
  if (!any_digit)
    return std::nullopt;
  // What is left is the suffix: an integer type, or nothing. A `.`, an
  // exponent or a float suffix makes the literal a float.
  const std::string_view suffix = std::string_view(text).substr(i);
  static constexpr std::string_view kIntSuffixes[] = {
      "", "u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16", "i32", "i64", "i128", "isize"};
  for (std::string_view allowed : kIntSuffixes) {
    if (suffix == allowed)
      return value;
  }
  return std::nullopt;
}

Literal make_int_literal(std::uint64_t value, std::string_view suffix, Span span) {
  std::string text = std::to_string(value);
  text += suffix;
  return Literal{std::move(text), span};
}

// These overloads are not templates, so they win over the header's templates on an equal match.
Literal* box_new(Literal&& value) {
  return new Literal(std::move(value));
}
Literal* box_clone(const Literal& value) {
  return new Literal(value);
}
void box_delete(Literal* value) noexcept {
  delete value;
}
Group* box_new(Group&& value) {
  return new Group(std::move(value));
}
Group* box_clone(const Group& value) {
  return new Group(value);
}
void box_delete(Group* value) noexcept {
  delete value;
}

// `tail` must not be `head` itself: inserting a vector's own range into it is undefined.
void extend(TokenStream& head, const TokenStream& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
}

void extend(TokenStream& head, std::span<const TokenTree> tail) {
  head.insert(head.end(), tail.begin(), tail.end());
}

bool operator==(const TokenRange& a, const TokenStream& b) {
  // The four-iterator form also returns false when the lengths differ. Spans are part of token
  // equality, so the same text from another place compares unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void extend(TokenStream& head, const TokenRange& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
}

// Afterwards `tail` keeps its length, but its literals and groups hold empty boxes, so it is fit
// only to be cleared, assigned or destroyed.
void extend(TokenStream& head, TokenStream&& tail) {
  head.insert(head.end(), std::make_move_iterator(tail.begin()),
              std::make_move_iterator(tail.end()));
}

// The array size must match the list: spare slots would be empty views and make the empty text a
// keyword.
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
  return std::find(kKeywords.begin(), kKeywords.end(), text) != kKeywords.end();
}

bool is_path_keyword(std::string_view text) {
  return text == "crate" || text == "self" || text == "super" || text == "Self";
}

bool is_reserved_raw_name(std::string_view text) {
  return is_path_keyword(text) || text == "_";
}

}  // namespace kestvec
