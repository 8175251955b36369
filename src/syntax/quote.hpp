// Quasi-quotation: generated code written as the Rust it produces.
//
// A `Template` is Rust source text in which `#name` stands for an
// interpolated token stream; `#` followed by a bracketed group is an
// attribute and stays as written. Every token the text contributes carries
// the call-site span; interpolated tokens keep their own spans.
//
// The text is the template's type: its placeholders are found in it when
// the library is compiled, and a fill names each binding by a key that is
// checked against them, so a binding for a placeholder the text does not
// have is a compile error at that fill:
//
//   const auto kImpl = Template<"unsafe impl kestvec::ule::ULE for #name { #body }">();
//   ...
//   return kImpl.fill({{"name", input.ident}, {"body", std::move(body)}});
//
// A placeholder left without a binding, or bound twice, is an internal
// error of the fill (a fault of the generator, whatever the input), since a
// list of bindings is not a compile-time value. The text is lexed once, on
// its first fill, from any thread. Templates live at namespace scope, where
// each one enters a registry as the library is loaded, so a test can lex
// every template (`TemplateCore::registry()`) without running the code path
// that fills it. The lexer drops `//` comments, so a template line can say
// why it is written as it is beside itself.
//
// A binding holds one token stream, or a list of them with a separator
// punctuation between two of them (`{"fields", std::move(fields), ','}`).
//
// Every template obeys three rules, so that generated code means the same in
// any user scope and never trusts the tokens it was given about layout:
// prelude names and macros are spelled with their `::core::` paths
// (`::core::result::Result::Ok`, `::core::assert!`), and a method is called
// by path wherever a user's trait could be chosen instead; every name it
// declares or binds (constants, functions, locals, lifetimes, type
// parameters) carries the reserved prefix `__kestvec_` or `__KESTVEC_`, so
// that no user item it could resolve to, shadow or turn into a constant
// pattern has that name; and code that reads fields at computed offsets
// comes with the compile-time proof of utils/layout.hpp. The hostile-scope
// e2e test (tests/e2e/tests/hostile_scope.rs) checks every macro's
// expansion.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace kestvec {

// The tokens of a value, for interpolation. Syntax-tree nodes give the tokens
// they were parsed from.
inline TokenStream to_tokens(const TokenStream& tokens) {
  return tokens;
}
inline TokenStream to_tokens(const TokenTree& token) {
  return {token};
}
inline TokenStream to_tokens(const Ident& ident) {
  return {TokenTree(ident)};
}
inline TokenStream to_tokens(const Punct& punct) {
  return {TokenTree(punct)};
}
inline TokenStream to_tokens(const Literal& literal) {
  return {TokenTree(literal)};
}
inline TokenStream to_tokens(const Group& group) {
  return {TokenTree(group)};
}
inline TokenStream to_tokens(const Type& type) {
  return type.tokens;
}
inline TokenStream to_tokens(const Visibility& vis) {
  return vis.tokens;
}

// `items` one after the other, with an alone `separator` between two of them
// (none after the last); `'\0'` joins them with nothing between.
TokenStream join(std::vector<TokenStream> items, char separator);

// `tokens` with every call-site span, inside groups too, replaced by
// `span`: a template's tokens then point where the user wrote what they
// stand for, while interpolated tokens keep their own spans.
TokenStream spanned_at(TokenStream tokens, Span span);

// `items` joined by single `,` tokens, without a trailing comma.
TokenStream join_with_commas(const std::vector<TokenStream>& items);

// The most placeholders one template may have; more are a compile error.
inline constexpr std::size_t kMaxPlaceholders = 16;

// A template's text as a compile-time value: the type of a template.
template <std::size_t N>
struct TemplateText {
  // NOLINTNEXTLINE(google-explicit-constructor): written as a string literal.
  consteval TemplateText(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i)
      chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }

  char chars[N]{};
};

// The placeholders of a template's text: each name once, in order of first
// use, with the number of its uses.
struct Placeholders {
  std::array<std::string_view, kMaxPlaceholders> names{};
  std::array<std::size_t, kMaxPlaceholders> uses{};
  std::size_t count = 0;
  // More distinct names than `kMaxPlaceholders`.
  bool too_many = false;
  // The text ends inside a comment or a literal.
  bool unterminated = false;

  constexpr std::span<const std::string_view> used_names() const { return {names.data(), count}; }
  constexpr std::span<const std::size_t> use_counts() const { return {uses.data(), count}; }
};

// Finds the placeholders of `text` as the lexer reads it: a `#` and then,
// after any whitespace or comments, an identifier. Comments, string and
// character literals (raw and byte ones too), lifetimes and raw
// identifiers hold no placeholder.
constexpr Placeholders find_placeholders(std::string_view text);

// What a fill gives one placeholder: the slot of its name in the
// template's `Placeholders`, and the tokens that replace it.
struct BindingValue {
  std::size_t slot;
  // Mutable, so that a fill moves the stream into the output at its last
  // use although bindings are passed as a (const) initializer list.
  mutable TokenStream tokens;
};

// One `#name` and the tokens that replace it; `Key` is the name, checked
// at compile time against the placeholders of one template.
template <typename Key>
struct Binding : BindingValue {
  template <typename T>
  Binding(Key key, const T& value) : BindingValue{key.slot(), to_tokens(value)} {}
  // A stream built for this one use is moved in, not copied.
  Binding(Key key, TokenStream&& value) : BindingValue{key.slot(), std::move(value)} {}
  // A repeated binding: `items` joined by `separator` (see `join`).
  Binding(Key key, std::vector<TokenStream> items, char separator)
      : BindingValue{key.slot(), join(std::move(items), separator)} {}
};

// What every template shares, whatever its text: lexing it once and
// filling it. Never throws and never allocates when built, so templates
// can be built while the library is loaded.
class TemplateCore {
 public:
  TemplateCore(std::string_view source, const Placeholders& placeholders) noexcept;
  TemplateCore(const TemplateCore&) = delete;
  TemplateCore& operator=(const TemplateCore&) = delete;

  // The template with every `#name` replaced by its binding. A template with
  // a defect, a placeholder without a binding and one bound twice are
  // internal errors (faults of the generator, whatever the input).
  TokenStream fill(std::span<const BindingValue* const> bindings) const;

  // Why the template cannot be filled: its text does not lex, or the lexed
  // tokens hold other placeholders than those found in the text. nullopt
  // when it is sound.
  std::optional<std::string> defect() const;

  std::string_view source() const { return source_; }

  // Every template built so far (those at namespace scope: all of them once
  // the library is loaded), most recent first.
  static std::vector<const TemplateCore*> registry();

 private:
  // Lexes the text into `tokens_`; the defect of the template, if any.
  std::optional<std::string> lex_and_check() const;
  // Lexes and checks the text, once.
  void prepare() const;

  std::string_view source_;
  const Placeholders& placeholders_;
  const TemplateCore* next_ = nullptr;

  // Not set while lexing throws (out of memory): the next fill tries again.
  mutable std::once_flag prepared_;
  mutable TokenStream tokens_;
  mutable std::optional<std::string> defect_;
};

namespace quote_detail {
// Called only where a key names no placeholder of its template, which
// makes that key, and so the fill, ill-formed. Never defined.
void template_has_no_placeholder_of_this_name();
}  // namespace quote_detail

template <TemplateText Text>
class Template {
  static constexpr Placeholders kPlaceholders = find_placeholders(Text.view());
  static_assert(!kPlaceholders.too_many, "a template has more placeholders than kMaxPlaceholders");
  static_assert(!kPlaceholders.unterminated,
                "a template's text ends inside a comment or a literal");

 public:
  // The name of one placeholder of this template.
  class Key {
   public:
    template <std::size_t N>
    // NOLINTNEXTLINE(google-explicit-constructor): written as a string literal.
    consteval Key(const char (&name)[N]) : slot_(slot_of({name, N - 1})) {}
    constexpr std::size_t slot() const { return slot_; }

   private:
    static consteval std::size_t slot_of(std::string_view name) {
      for (std::size_t i = 0; i < kPlaceholders.count; ++i) {
        if (kPlaceholders.names[i] == name)
          return i;
      }
      quote_detail::template_has_no_placeholder_of_this_name();
      return 0;
    }
    std::size_t slot_;
  };

  Template() noexcept : core_(Text.view(), kPlaceholders) {}

  TokenStream fill(std::initializer_list<Binding<Key>> bindings) const {
    // One more than there are placeholders, so a list that is too long
    // shows a name bound twice.
    std::array<const BindingValue*, kPlaceholders.count + 1> values{};
    std::size_t n = 0;
    for (const Binding<Key>& binding : bindings) {
      if (n == values.size())
        break;
      values[n++] = &binding;
    }
    return core_.fill(std::span(values.data(), n));
  }

  const TemplateCore& core() const { return core_; }

 private:
  TemplateCore core_;
};

namespace quote_detail {

constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ident_char(char c) {
  return is_ident_start(c) || (c >= '0' && c <= '9');
}

// Reads `text` from `pos` the way the lexer splits it into tokens, just
// far enough to tell placeholders from everything else.
struct PlaceholderScanner {
  std::string_view text;
  std::size_t pos = 0;
  Placeholders found;

  constexpr bool at(std::string_view s) const { return text.substr(pos).starts_with(s); }
  constexpr char peek(std::size_t ahead = 0) const {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }

  // Whitespace and comments, nested block comments included.
  constexpr void skip_trivia() {
    while (pos < text.size()) {
      if (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\t' || text[pos] == '\r') {
        ++pos;
      } else if (at("//")) {
        const std::size_t end = text.find('\n', pos);
        pos = end == std::string_view::npos ? text.size() : end;
      } else if (at("/*")) {
        std::size_t depth = 0;
        do {
          if (at("/*")) {
            ++depth;
            pos += 2;
          } else if (at("*/")) {
            --depth;
            pos += 2;
          } else if (pos < text.size()) {
            ++pos;
          } else {
            found.unterminated = true;
            return;
          }
        } while (depth > 0);
      } else {
        return;
      }
    }
  }

  constexpr std::string_view ident() {
    const std::size_t start = pos;
    while (pos < text.size() && is_ident_char(text[pos]))
      ++pos;
    return text.substr(start, pos - start);
  }

  // From after the opening `"` to after the closing one.
  constexpr void skip_quoted(char quote) {
    while (pos < text.size() && text[pos] != quote)
      pos += text[pos] == '\\' ? 2 : 1;
    if (pos >= text.size())
      found.unterminated = true;
    ++pos;
  }

  // `'a'`, `'\n'` or a lifetime `'a`, from the `'`.
  constexpr void skip_quote_or_lifetime() {
    ++pos;
    if (peek() == '\\' || peek(1) == '\'') {
      skip_quoted('\'');
    } else {
      (void)ident();
    }
  }

  // After an identifier that may prefix a literal (`r`, `br`, `cr`): a raw
  // string `r#"…"#` or a raw identifier `r#name`.
  constexpr void skip_raw(std::string_view prefix) {
    if (prefix != "r" && prefix != "br" && prefix != "cr")
      return;
    std::size_t hashes = 0;
    while (peek(hashes) == '#')
      ++hashes;
    if (peek(hashes) != '"') {
      if (prefix == "r" && hashes == 1 && is_ident_start(peek(1))) {
        ++pos;
        (void)ident();
      }
      return;
    }
    pos += hashes + 1;
    for (; pos < text.size(); ++pos) {
      std::size_t closing = 0;
      if (text[pos] == '"') {
        while (closing < hashes && peek(1 + closing) == '#')
          ++closing;
      }
      if (text[pos] == '"' && closing == hashes) {
        pos += 1 + hashes;
        return;
      }
    }
    found.unterminated = true;
  }

  constexpr void record(std::string_view name) {
    for (std::size_t i = 0; i < found.count; ++i) {
      if (found.names[i] == name) {
        ++found.uses[i];
        return;
      }
    }
    if (found.count == kMaxPlaceholders) {
      found.too_many = true;
      return;
    }
    found.names[found.count] = name;
    found.uses[found.count++] = 1;
  }

  constexpr void run() {
    for (skip_trivia(); pos < text.size(); skip_trivia()) {
      const char c = text[pos];
      if (c == '#') {
        ++pos;
        skip_trivia();
        if (is_ident_start(peek()))
          record(ident());
      } else if (c == '"') {
        ++pos;
        skip_quoted('"');
      } else if (c == '\'') {
        skip_quote_or_lifetime();
      } else if (is_ident_char(c)) {
        skip_raw(ident());
      } else {
        ++pos;
      }
    }
  }
};

}  // namespace quote_detail

constexpr Placeholders find_placeholders(std::string_view text) {
  quote_detail::PlaceholderScanner scanner{text, 0, {}};
  scanner.run();
  return scanner.found;
}

}  // namespace kestvec
