// Token trees: the values every layer of the library passes around.
//
// A token stream is a vector of token trees, each exactly one of `Ident`,
// `Punct`, `Literal` or `Group`, mirroring the compiler's procedural-macro
// token model. Every token carries a `Span`, an opaque location:
//
//   - `Span::host(i)`: index `i` into the bridge's table of compiler spans,
//     for tokens that came from rustc;
//   - `Span::call_site()`: for tokens a template adds;
//   - `Span::text(line, column)`: for tokens the lexer read from source text
//     (both counted from 1), so the command-line tool can report positions.
//
// Token trees are plain values. Nesting depth is bounded by whoever builds a
// tree from outside input (the lexer and the bridge decoder), so recursive
// algorithms over trees, including destruction, stay within the stack.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestvec {

// Deepest nesting of groups (or of types inside types) accepted from outside
// input. Real items stay far below it; hostile input gets a clear error.
inline constexpr int kMaxNestingDepth = 256;
// The one message for input nested deeper than that, wherever it is found.
std::string nesting_too_deep_message();

class Span {
 public:
  enum class Kind : std::uint8_t { kCallSite, kHost, kText };

  constexpr Span() = default;
  static constexpr Span call_site() { return Span{}; }
  static constexpr Span host(std::uint32_t index) { return Span{index, kHostMark}; }
  // Lines count from 1; a column past the last one a span can hold is
  // kept as that one.
  static constexpr Span text(std::uint32_t line, std::uint32_t column) {
    return Span{line, column < kHostMark ? column : kHostMark - 1};
  }

  constexpr Kind kind() const {
    if (b_ == kHostMark)
      return Kind::kHost;
    return a_ == 0 && b_ == 0 ? Kind::kCallSite : Kind::kText;
  }
  constexpr bool is_call_site() const { return kind() == Kind::kCallSite; }
  // Index into the bridge's span table; meaningful for `Kind::kHost`.
  constexpr std::uint32_t host_index() const { return a_; }
  // Position in source text; meaningful for `Kind::kText`.
  constexpr std::uint32_t line() const { return a_; }
  constexpr std::uint32_t column() const { return b_; }

  friend constexpr bool operator==(const Span&, const Span&) = default;

 private:
  // The kind is in the values: (0, 0) is the call site, a second value of
  // `kHostMark` a host span, anything else a line and column.
  static constexpr std::uint32_t kHostMark = 0xFFFFFFFF;

  constexpr Span(std::uint32_t a, std::uint32_t b) : a_(a), b_(b) {}

  std::uint32_t a_ = 0;
  std::uint32_t b_ = 0;
};
static_assert(sizeof(Span) == 8);

// How a `Box` makes, copies and frees its value: inline by default, out of
// line for the token kinds a `TokenTree` boxes (overloads below, found when
// `Box` is used), so that the code for dropping or copying a token does not
// carry the code for a literal's text or a group's stream at every use.
template <typename T>
T* box_new(T&& value) {
  return new T(std::move(value));
}
template <typename T>
T* box_clone(const T& value) {
  return new T(value);
}
template <typename T>
void box_delete(T* value) noexcept {
  delete value;
}

// An owning pointer with value semantics (copies deeply), for recursive
// values and for keeping the rare large ones out of line.
template <typename T>
class Box {
 public:
  Box() = default;
  Box(T value) : p_(box_new(std::move(value))) {}
  Box(const Box& other) : p_(other.p_ ? box_clone(*other.p_) : nullptr) {}
  Box(Box&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Box& operator=(const Box& other) {
    if (this != &other) {
      T* copy = other.p_ ? box_clone(*other.p_) : nullptr;
      reset(copy);
    }
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    if (this != &other)
      reset(std::exchange(other.p_, nullptr));
    return *this;
  }
  ~Box() { reset(nullptr); }

  explicit operator bool() const { return p_ != nullptr; }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_; }
  const T* operator->() const { return p_; }
  T* get() { return p_; }
  const T* get() const { return p_; }

  // Equal when both are empty or both hold equal values.
  friend bool operator==(const Box& a, const Box& b) {
    return a.p_ == nullptr || b.p_ == nullptr ? a.p_ == b.p_ : *a.p_ == *b.p_;
  }

 private:
  void reset(T* p) noexcept {
    if (p_ != nullptr)
      box_delete(p_);
    p_ = p;
  }

  T* p_ = nullptr;
};

enum class Delimiter : std::uint8_t { kParenthesis, kBrace, kBracket, kNone };
enum class Spacing : std::uint8_t { kAlone, kJoint };

// The text of an identifier, interned: each distinct text is stored once
// for the whole process and never freed, so a symbol is a 4-byte number,
// valid everywhere (in the templates' cached tokens too), and copies cost
// nothing. What is kept is bounded by the distinct identifiers a process
// sees, as in the compiler's own symbol table. Reads like a
// `const std::string` (`str()` gives one).
class Symbol {
 public:
  Symbol() = default;
  Symbol(std::string_view text) : id_(intern(text)) {}
  Symbol(const char* text) : Symbol(std::string_view(text)) {}
  Symbol(const std::string& text) : Symbol(std::string_view(text)) {}

  const std::string& str() const { return text_of(id_); }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }

  std::size_t size() const { return str().size(); }
  bool empty() const { return id_ == 0; }
  bool starts_with(std::string_view prefix) const { return str().starts_with(prefix); }
  // True when the text is an ASCII letter or `_` and then ASCII letters,
  // digits and `_`: a word that prints and lexes back as itself. Found
  // once per distinct text.
  bool is_ascii_word() const;

  // Interned texts are equal exactly when they are the same.
  friend bool operator==(const Symbol& a, const Symbol& b) { return a.id_ == b.id_; }
  friend bool operator==(const Symbol& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const Symbol& a, const char* b) { return a.str() == b; }
  friend bool operator==(const Symbol& a, const std::string& b) { return a.str() == b; }
  friend auto operator<=>(const Symbol& a, const Symbol& b) { return a.str() <=> b.str(); }

  friend std::string operator+(const Symbol& a, const Symbol& b) { return a.str() + b.str(); }
  friend std::string operator+(const Symbol& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const Symbol& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const Symbol& a, char b) { return a.str() + b; }
  friend std::string operator+(const char* a, const Symbol& b) { return a + b.str(); }
  friend std::string operator+(const std::string& a, const Symbol& b) { return a + b.str(); }
  friend std::string operator+(std::string&& a, const Symbol& b) { return std::move(a) + b.str(); }
  friend std::string operator+(char a, const Symbol& b) { return a + b.str(); }

 private:
  static std::uint32_t intern(std::string_view text);
  static const std::string& text_of(std::uint32_t id);

  // 0 is the empty text.
  std::uint32_t id_ = 0;
};

// An identifier or keyword. `text` never holds the `r#` prefix of a raw
// identifier; `raw` records it.
struct Ident {
  Symbol text;
  bool raw = false;
  Span span;

  // The identifier as written: `r#type` for a raw identifier.
  std::string spelling() const { return raw ? "r#" + text : text.str(); }
  friend bool operator==(const Ident&, const Ident&) = default;
};

// One punctuation character. `kJoint` means the next token is a punctuation
// character written right after it (`+=` is a joint `+` then `=`), or the `'`
// of a lifetime.
struct Punct {
  char ch = '\0';
  Spacing spacing = Spacing::kAlone;
  Span span;
  friend bool operator==(const Punct&, const Punct&) = default;
};

// A literal kept exactly as written, prefix and suffix included
// (`0x1F_u8`, `r#"raw"#`, `b'a'`, `-` never included).
struct Literal {
  std::string text;
  Span span;
  friend bool operator==(const Literal&, const Literal&) = default;
};

struct TokenTree;
using TokenStream = std::vector<TokenTree>;
struct Group;

Literal* box_new(Literal&& value);
Literal* box_clone(const Literal& value);
void box_delete(Literal* value) noexcept;
Group* box_new(Group&& value);
Group* box_clone(const Group& value);
void box_delete(Group* value) noexcept;

// A delimited group. `span` covers the whole group, `open` and `close` the
// delimiters (all three equal for groups that came from rustc or a template).
struct Group {
  Delimiter delimiter = Delimiter::kNone;
  TokenStream stream;
  Span span;
  Span open;
  Span close;
  friend bool operator==(const Group&, const Group&);
};

// One token tree. Literals and groups, the larger and rarer kinds, are held
// out of line, so that a stream of identifiers and punctuation stays small.
struct TokenTree {
  std::variant<Ident, Punct, Box<Literal>, Box<Group>> value;

  TokenTree(Ident v) : value(std::move(v)) {}
  TokenTree(Punct v) : value(std::move(v)) {}
  TokenTree(Literal v) : value(Box<Literal>(std::move(v))) {}
  TokenTree(Group v) : value(Box<Group>(std::move(v))) {}

  const Ident* ident() const { return std::get_if<Ident>(&value); }
  const Punct* punct() const { return std::get_if<Punct>(&value); }
  const Literal* literal() const {
    const Box<Literal>* l = std::get_if<Box<Literal>>(&value);
    return l != nullptr ? l->get() : nullptr;
  }
  const Group* group() const {
    const Box<Group>* g = std::get_if<Box<Group>>(&value);
    return g != nullptr ? g->get() : nullptr;
  }
  Group* group() {
    Box<Group>* g = std::get_if<Box<Group>>(&value);
    return g != nullptr ? g->get() : nullptr;
  }

  // The span of the token; for a group, the span of the whole group.
  Span span() const;
  // Sets the span `span()` gives (for a group, not its delimiters' spans).
  void set_span(Span span);
  // True for an identifier (not raw) with exactly this text.
  bool is_ident(std::string_view text) const;
  // True for a punctuation token with this character.
  bool is_punct(char ch) const;

  friend bool operator==(const TokenTree&, const TokenTree&) = default;
};

inline Span TokenTree::span() const {
  if (const Ident* i = ident())
    return i->span;
  if (const Punct* p = punct())
    return p->span;
  if (const Literal* l = literal())
    return l->span;
  return group()->span;
}

inline bool operator==(const Group& a, const Group& b) {
  return a.delimiter == b.delimiter && a.span == b.span && a.open == b.open && a.close == b.close &&
         a.stream == b.stream;
}

// Consecutive tokens of a stream, seen in place: what a syntax-tree node was
// parsed from. A run that starts or ends inside an invisible group is not
// one piece of any stream; such a range holds a copy of its tokens instead,
// shared by the copies of the range.
//
// A range that views a stream is valid only while that stream lives
// unchanged; the parser's entry points say how long that is.
class TokenRange {
 public:
  TokenRange() = default;
  explicit TokenRange(std::span<const TokenTree> view) : view_(view) {}
  explicit TokenRange(TokenStream copy)
      : copy_(std::make_shared<const TokenStream>(std::move(copy))), view_(*copy_) {}

  const TokenTree* begin() const { return view_.data(); }
  const TokenTree* end() const { return view_.data() + view_.size(); }
  const TokenTree* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  const TokenTree& front() const { return view_.front(); }
  const TokenTree& back() const { return view_.back(); }
  const TokenTree& operator[](std::size_t i) const { return view_[i]; }

  // A stream of its own holding copies of the tokens; the conversion makes
  // one wherever a stream is needed.
  TokenStream to_stream() const { return TokenStream(begin(), end()); }
  operator TokenStream() const { return to_stream(); }

  // The same tokens, in order.
  friend bool operator==(const TokenRange& a, const TokenStream& b);

 private:
  // Declared first: `view_` may point into it.
  std::shared_ptr<const TokenStream> copy_;
  std::span<const TokenTree> view_;
};

// Token constructors with the call-site span unless one is given.
Ident make_ident(std::string_view text, Span span = Span::call_site());
Punct make_punct(char ch, Spacing spacing = Spacing::kAlone, Span span = Span::call_site());
Group make_group(Delimiter delimiter, TokenStream stream, Span span = Span::call_site());
// A string literal holding `value`, escaped as Rust requires.
Literal make_string_literal(std::string_view value, Span span = Span::call_site());
// The value of a plain string literal (`"..."`, escapes resolved); nullopt
// for any other literal or a malformed escape.
std::optional<std::string> string_literal_value(const Literal& literal);
// The value of an expression that is exactly one integer literal (any base,
// underscores and type suffix allowed, in invisible groups or not) fitting
// in 64 bits, as a discriminant is written; nullopt for anything else.
std::optional<std::uint64_t> get_expr_int(const TokenStream& expr);
// An integer literal such as `2usize` (suffix may be empty: `1`).
Literal make_int_literal(std::uint64_t value, std::string_view suffix,
                         Span span = Span::call_site());

// Appends `tail` to `head`.
void extend(TokenStream& head, const TokenStream& tail);
void extend(TokenStream& head, std::span<const TokenTree> tail);
void extend(TokenStream& head, const TokenRange& tail);
void extend(TokenStream& head, TokenStream&& tail);

// True when `text` is a Rust keyword in any edition that cannot be used as a
// plain identifier (strict and reserved keywords, `_` excluded).
bool is_keyword(std::string_view text);
// `crate`, `self`, `super` and `Self`: the keywords a path may be made of.
bool is_path_keyword(std::string_view text);
// The names no raw identifier or raw lifetime may have (`r#crate`): the
// path keywords and `_`.
bool is_reserved_raw_name(std::string_view text);

}  // namespace kestvec
