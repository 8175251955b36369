// Quasi-quotation: generated code written as the Rust it produces.
//
// A `Template` is Rust source text in which `#name` stands for an
// interpolated token stream; `#` followed by a bracketed group is an
// attribute and stays as written. Every token the text contributes carries
// the call-site span; interpolated tokens keep their own spans.
//
// A template declares the names of its placeholders beside its text, and the
// two must agree: a placeholder that is not declared, or a declared name
// that the text never uses, is a defect of the template itself. Templates
// live at namespace scope, where each one enters a registry as the library
// is loaded, so a test can build every template (`Template::registry()`)
// without running the code path that fills it. The text is lexed and checked
// once, on the first fill or the first `defect()` call, from any thread.
// Every fill checks its bindings against the declared names, so a caller
// that forgets a binding, or passes one the template does not use, fails on
// any input, not only on the input that reaches the placeholder:
//
//   const Template kImpl{"unsafe impl kestvec::ule::ULE for #name { #body }",
//                        {"name", "body"}};
//   ...
//   return kImpl.fill({{"name", input.ident}, {"body", std::move(body)}});
//
// A binding holds one token stream, or a list of them with a separator
// punctuation between two of them (`{"fields", std::move(fields), ','}`).
//
// Every template obeys three rules, so that generated code means the same in
// any user scope and never trusts the tokens it was given about layout:
// prelude names and macros are spelled with their `::core::` paths; every
// name it declares or binds carries the reserved prefix `__kestvec_` or
// `__KESTVEC_`; and code that reads fields at computed offsets comes with
// the compile-time proof of utils/layout.hpp. The hostile-scope e2e test
// (tests/e2e/tests/hostile_scope.rs) checks every macro's expansion.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <initializer_list>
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

// One `#name` and the tokens that replace it.
struct Binding {
  template <typename T>
  Binding(std::string_view n, const T& value) : name(n), tokens(to_tokens(value)) {}
  // A stream built for this one use is moved in, not copied.
  Binding(std::string_view n, TokenStream&& value) : name(n), tokens(std::move(value)) {}
  // A repeated binding: `items` joined by `separator` (see `join`).
  Binding(std::string_view n, std::vector<TokenStream> items, char separator)
      : name(n), tokens(join(std::move(items), separator)) {}

  std::string_view name;
  // Mutable, so that a fill moves the stream into the output at its last
  // use although bindings are passed as a (const) initializer list.
  mutable TokenStream tokens;
};

class Template {
 public:
  // Enough for the largest template of any generator; more names are a
  // defect of the template.
  static constexpr std::size_t kMaxPlaceholders = 16;

  // Records the text and the declared names and enters the registry; lexing
  // waits for the first use. Never throws and never allocates, so templates
  // can be built while the library is loaded.
  Template(std::string_view source, std::initializer_list<std::string_view> placeholders) noexcept
      : Template(source, std::span(placeholders.begin(), placeholders.size())) {}
  Template(std::string_view source, std::span<const std::string_view> placeholders) noexcept;
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // The template with every `#name` replaced by its binding. A template with
  // a defect, a declared name without a binding, a binding that names no
  // placeholder and a name bound twice are internal errors (faults of the
  // generator, whatever the input).
  TokenStream fill(std::initializer_list<Binding> bindings) const;

  // Why the template cannot be filled: its text does not lex, or its
  // placeholders and its declared names differ. nullopt when it is sound.
  std::optional<std::string> defect() const;

  std::string_view source() const { return source_; }

  // Every template built so far (those at namespace scope: all of them once
  // the library is loaded), most recent first.
  static std::vector<const Template*> registry();

 private:
  // Lexes and checks the text, once.
  void prepare() const;
  // Lexes the text into `tokens_`; the defect of the template, if any.
  std::optional<std::string> lex_and_check() const;

  std::string_view source_;
  std::array<std::string_view, kMaxPlaceholders> names_{};
  std::size_t name_count_ = 0;
  bool too_many_names_ = false;
  const Template* next_ = nullptr;

  // 0: not prepared; 1: being prepared by some thread; 2: ready.
  mutable std::atomic<int> state_{0};
  mutable TokenStream tokens_;
  // Every placeholder of the text, in order of use, once per use.
  mutable std::vector<std::string_view> used_;
  mutable std::optional<std::string> defect_;
};

}  // namespace kestvec
