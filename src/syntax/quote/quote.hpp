// Quasi-quotation: generated code written as the Rust it produces.
//
// A `Template` is Rust source text in which `#name` stands for an
// interpolated token stream; `#` followed by a bracketed group is an
// attribute and stays as written. Every token the text contributes carries
// the call-site span; interpolated tokens keep their own spans.
//
// `quote` finds the placeholders of its text when the library is
// compiled, and the names of the placeholders are the template's type: a
// fill names each binding by a key of that type, checked as it is
// compiled, so a binding for a placeholder the text does not have is a
// compile error at that fill, and so is a text that cannot hold its
// placeholders (more than `kMaxPlaceholders`, or one that ends inside a
// comment or a literal):
//
//   const Template kImpl = quote<"unsafe impl kestvec::ule::ULE for #name { #body }">();
//   ...
//   return kImpl.fill({{"name", input.ident}, {"body", std::move(body)}});
//
// A placeholder left without a binding, or bound twice, is an internal
// error of the fill (a fault of the generator, whatever the input): a list
// of bindings is not a compile-time value. The text is lexed once, on its
// first fill, from any thread; the lexed tokens must hold exactly the
// placeholders found when compiling, or the template has a defect. Templates live at namespace
// scope, where each one enters a registry as the library is loaded, so a test can lex every
// template (`TemplateCore::registry()`) without running the code path that fills it. The lexer
// drops `//` comments, so a template line can say why it is written as it is beside itself (`///`
// and `//!` are doc comments, which become attributes).
//
// A binding holds one token stream, or a list of them with a separator
// punctuation between two of them (`{"fields", std::move(fields), ','}`).
//
// The hygiene rule. Generated code is placed in the user's scope, where any
// name may be taken, so every template is written to mean the same in any
// scope:
//   - prelude names, macros and derives are written with their full
//     `::core::` paths (`::core::result::Result::Ok`, `::core::assert!`,
//     `#[derive(::core::clone::Clone)]`), so that neither a user item of the
//     same name nor `#![no_implicit_prelude]` changes them;
//   - every name a template declares or binds (constants, functions, `let`
//     and pattern bindings, closure and function parameters, lifetimes, type
//     parameters) is one no user item would have: `__KESTVEC_…` for
//     constants, `__Kestvec…` for types, `__kestvec_…` for the rest. A user
//     constant named like a binding would turn it into a constant pattern,
//     and a local named like a user constant would change what a field type
//     such as `[u8; SIZE]` means inside a generated body;
//   - a method is called with method syntax only on a receiver whose type
//     has that method itself and takes it as its own receiver type (a slice
//     method on `&[u8]`), since a trait in the user's scope with a method of
//     that name would otherwise be chosen first. Any other call, every trait
//     method included, is written by path (`<[u8]>::as_ptr(&x)`,
//     `<T as kestvec::ule::VarULE>::validate_bytes(x)`).
// Code that reads fields at computed offsets comes with the compile-time
// proof of utils/layout.hpp, so it never trusts the tokens it was given
// about layout. The hostile-scope e2e test
// (tests/e2e/tests/hostile_scope.rs) checks every macro's expansion against
// a scope that defines every name the templates use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tokens/error.hpp"
#include "syntax/tokens/token.hpp"
#include "syntax/tree/ast.hpp"

namespace kestvec {

// The tokens of a value, for interpolation. Syntax-tree nodes give the tokens
// they were parsed from.
inline TokenStream to_tokens(const TokenStream& tokens) {
  return tokens;
}
inline TokenStream to_tokens(const TokenRange& tokens) {
  return tokens.to_stream();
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
  return type.tokens.to_stream();
}
inline TokenStream to_tokens(const Visibility& vis) {
  return vis.tokens.to_stream();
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

// A template's text as a compile-time value, the argument of `quote`.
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
// at compile time against the placeholders of a template.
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
  // `placeholders` lives as long as the program (it is found when the
  // library is compiled).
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
  // One step of filling a stream of the template's tokens.
  struct FillStep {
    enum class Kind : std::uint8_t {
      // The tokens `first` to `first + count - 1` of the stream, as they are.
      kCopy,
      // The placeholder whose slot is `first`.
      kHole,
      // The group at `first`, which holds placeholders; `count` is the index
      // of the plan of its stream.
      kGroup,
    };
    Kind kind;
    std::uint32_t first;
    std::uint32_t count;
  };
  // How one stream of the template's tokens is filled: found once, when the
  // text is lexed, so a fill neither looks for placeholders nor rebuilds a
  // group that holds none.
  struct StreamPlan {
    const TokenStream* tokens = nullptr;
    std::vector<FillStep> steps;
    // The tokens the stream fills to, besides its placeholders' bindings.
    std::size_t fixed = 0;
  };

  // Lexes the text into `lexed_`; the defect of the template, if any.
  std::optional<std::string> lex_and_check() const;
  // Lexes and checks the text, once.
  void prepare() const;
  // Adds the plans of `tokens` and of its groups; returns the index of the
  // plan of `tokens`.
  std::uint32_t plan(const TokenStream& tokens) const;
  // The bindings of one fill, and the uses of each still ahead.
  struct FillState;
  TokenStream fill_plan(const StreamPlan& plan, FillState& state) const;

  std::string_view source_;
  const Placeholders& placeholders_;
  const TemplateCore* next_ = nullptr;

  // What the first fill makes of the text.
  struct Lexed {
    TokenStream tokens;
    // `plans[0]` is the plan of `tokens`.
    std::vector<StreamPlan> plans;
    std::optional<std::string> defect;
  };

  // Not set while lexing throws (out of memory): the next fill tries again.
  mutable std::once_flag prepared_;
  // Made by the first fill and never freed: a template lives as long as
  // the program, and holding only a pointer leaves it without a destructor
  // to register and run at exit, in every template type.
  mutable Lexed* lexed_ = nullptr;
};

// The longest placeholder name, terminating zero included.
inline constexpr std::size_t kMaxPlaceholderName = 32;

// The names of a template's placeholders as a compile-time value: the type
// of its keys. Templates with the same names share their key type, and the
// key's type names the placeholders, not the whole text.
struct PlaceholderNames {
  char names[kMaxPlaceholders][kMaxPlaceholderName]{};
  std::size_t count = 0;
  bool too_long = false;
};

constexpr PlaceholderNames names_of(const Placeholders& placeholders) {
  PlaceholderNames out;
  out.count = placeholders.count;
  for (std::size_t i = 0; i < placeholders.count; ++i) {
    const std::string_view name = placeholders.names[i];
    if (name.size() >= kMaxPlaceholderName) {
      out.too_long = true;
      continue;
    }
    for (std::size_t j = 0; j < name.size(); ++j)
      out.names[i][j] = name[j];
  }
  return out;
}

namespace quote_detail {
// Called only where a key names no placeholder of its template, which
// makes that key, and so the fill, ill-formed. Never defined.
void template_has_no_placeholder_of_this_name();
}  // namespace quote_detail

// The name of one placeholder of a template whose placeholders are `Names`.
template <PlaceholderNames Names>
class PlaceholderKey {
 public:
  template <std::size_t N>
  // NOLINTNEXTLINE(google-explicit-constructor): written as a string literal.
  consteval PlaceholderKey(const char (&name)[N]) : slot_(slot_of({name, N - 1})) {}
  constexpr std::size_t slot() const { return slot_; }

 private:
  static consteval std::size_t slot_of(std::string_view name) {
    for (std::size_t i = 0; i < Names.count; ++i) {
      const char* stored = Names.names[i];
      std::size_t j = 0;
      while (j < name.size() && stored[j] == name[j])
        ++j;
      if (j == name.size() && stored[j] == '\0')
        return i;
    }
    quote_detail::template_has_no_placeholder_of_this_name();
    return 0;
  }
  std::size_t slot_;
};

// What `quote` finds in a template's text when the library is compiled:
// the text and its placeholders, and the type of its keys.
template <typename Key>
struct QuotedText {
  std::string_view source;
  // Held by address, so that building a template at start-up copies two
  // words rather than the whole table.
  const Placeholders* placeholders;
};

// A template filled through keys of type `Key`, built from `quote`.
template <typename Key>
class Template {
 public:
  // NOLINTNEXTLINE(google-explicit-constructor): built as `= quote<"…">()`.
  Template(QuotedText<Key> text) noexcept : core_(text.source, *text.placeholders) {}

  TokenStream fill(std::initializer_list<Binding<Key>> bindings) const {
    // One more than a template may have, so a list that is too long shows
    // a name bound twice.
    std::array<const BindingValue*, kMaxPlaceholders + 1> values{};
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

// The placeholders of `Text`, found once for each text.
template <TemplateText Text>
constexpr Placeholders kPlaceholdersOf = find_placeholders(Text.view());

// The text `Text` of a template and its placeholders. The template's type
// depends on the placeholders' names alone, so that the text is compiled
// into the program once, as the template's source, and not into the names
// of the functions that fill it.
template <TemplateText Text>
consteval auto quote() -> QuotedText<PlaceholderKey<names_of(kPlaceholdersOf<Text>)>> {
  constexpr const Placeholders& kPlaceholders = kPlaceholdersOf<Text>;
  static_assert(!kPlaceholders.too_many, "a template has more placeholders than kMaxPlaceholders");
  static_assert(!kPlaceholders.unterminated,
                "a template's text ends inside a comment or a literal");
  static_assert(!names_of(kPlaceholders).too_long,
                "a template's placeholder name is longer than kMaxPlaceholderName");
  return {Text.view(), &kPlaceholders};
}

namespace quote_detail {

constexpr bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
constexpr bool is_ident_char(char c) {
  return is_ident_start(c) || (c >= '0' && c <= '9');
}

// Written as plain loops over positions in the text: the compiler runs
// this on every template's text while it compiles the library, and its
// constant evaluator pays for every call. Positions, not pointers: GCC's
// sanitizer builds cannot compare a pointer into a template argument with
// null in a constant expression.

// Where a scan stops when the text ends inside a comment or a literal.
inline constexpr std::size_t kUnterminated = static_cast<std::size_t>(-1);

// Past whitespace and comments (nested block comments included) from `i`.
constexpr std::size_t skip_trivia(std::string_view t, std::size_t i) {
  const std::size_t end = t.size();
  while (i != end) {
    const char c = t[i];
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && end - i > 1 && t[i + 1] == '/') {
      while (i != end && t[i] != '\n')
        ++i;
    } else if (c == '/' && end - i > 1 && t[i + 1] == '*') {
      std::size_t depth = 0;
      do {
        if (end - i < 2)
          return kUnterminated;
        if (t[i] == '/' && t[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (t[i] == '*' && t[i + 1] == '/') {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      } while (depth > 0);
    } else {
      break;
    }
  }
  return i;
}

// Past the literal whose body starts at `i` and ends at `quote` (escapes
// skipped).
constexpr std::size_t skip_quoted(std::string_view t, std::size_t i, char quote) {
  const std::size_t end = t.size();
  while (i != end && t[i] != quote)
    i += (t[i] == '\\' && end - i > 1) ? 2 : 1;
  return i == end ? kUnterminated : i + 1;
}

constexpr std::size_t skip_ident(std::string_view t, std::size_t i) {
  while (i != t.size() && is_ident_char(t[i]))
    ++i;
  return i;
}

// After an identifier `prefix` that ends at `i`: past a raw string
// (`r#"…"#`, `br"…"`, `cr"…"`) or a raw identifier (`r#name`), if one
// starts here.
constexpr std::size_t skip_raw(std::string_view prefix, std::string_view t, std::size_t i) {
  // Most identifiers are followed by neither: decided before the prefix.
  if (i == t.size() || (t[i] != '#' && t[i] != '"'))
    return i;
  if (prefix != "r" && prefix != "br" && prefix != "cr")
    return i;
  const std::size_t end = t.size();
  std::size_t q = i;
  while (q != end && t[q] == '#')
    ++q;
  const std::size_t hashes = q - i;
  if (q == end || t[q] != '"') {
    if (prefix == "r" && hashes == 1 && q != end && is_ident_start(t[q]))
      return skip_ident(t, q);
    return i;
  }
  for (++q; q != end; ++q) {
    if (t[q] != '"')
      continue;
    std::size_t closing = 0;
    while (closing < hashes && end - q > closing + 1 && t[q + closing + 1] == '#')
      ++closing;
    if (closing == hashes)
      return q + 1 + hashes;
  }
  return kUnterminated;
}

constexpr void record(Placeholders& found, std::string_view name) {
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

}  // namespace quote_detail

constexpr Placeholders find_placeholders(std::string_view text) {
  using namespace quote_detail;
  Placeholders found;
  const std::size_t end = text.size();
  std::size_t i = 0;
  while (i != kUnterminated && i != end) {
    const char c = text[i];
    if (c == '#') {
      i = skip_trivia(text, i + 1);
      if (i != kUnterminated && i != end && is_ident_start(text[i])) {
        const std::size_t name = i;
        i = skip_ident(text, i);
        record(found, text.substr(name, i - name));
      }
    } else if (c == '"') {
      i = skip_quoted(text, i + 1, '"');
    } else if (c == '\'') {
      // `'a'` or `'\n'`, else the lifetime `'a`.
      if (end - i > 2 && (text[i + 1] == '\\' || text[i + 2] == '\''))
        i = skip_quoted(text, i + 1, '\'');
      else
        i = skip_ident(text, i + 1);
    } else if (is_ident_char(c)) {
      const std::size_t start = i;
      i = skip_ident(text, i);
      i = skip_raw(text.substr(start, i - start), text, i);
    } else if (c == '/' || c == ' ' || c == '\n') {
      i = skip_trivia(text, i);
      if (i == kUnterminated || i == end)
        break;
      if (text[i] == '/')
        ++i;  // A lone `/`.
    } else {
      ++i;
    }
  }
  found.unterminated = i == kUnterminated;
  return found;
}

}  // namespace kestvec
