// Quasi-quotation: generated code written as the Rust it produces.
//
// A `Template` is Rust source text in which `#name` stands for an
// interpolated token stream; `#` followed by a bracketed group is an
// attribute and stays as written. The text is lexed once, when the template
// is constructed, and every token it contributes carries the call-site span;
// interpolated tokens keep their own spans. Templates are meant to live in
// function-local statics, so each is lexed on first use (thread-safely) and
// reused afterwards:
//
//   static const Template kImpl{"unsafe impl kestvec::ule::ULE for #name { }"};
//   return kImpl.fill({{"name", input.ident}});
//
// Every template obeys three rules, so that generated code means the same in
// any user scope and never trusts the tokens it was given about layout:
// prelude names and macros are spelled with their `::core::` paths; every
// name it declares or binds carries the reserved prefix `__kestvec_` or
// `__KESTVEC_`; and code that reads fields at computed offsets comes with
// the compile-time proof of utils/layout.hpp. The hostile-scope e2e test
// (tests/e2e/tests/hostile_scope.rs) checks every macro's expansion.
#pragma once

#include <initializer_list>
#include <optional>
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

// One `#name` and the tokens that replace it.
struct Binding {
  std::string_view name;
  TokenStream tokens;

  template <typename T>
  Binding(std::string_view n, const T& value) : name(n), tokens(to_tokens(value)) {}
  // A stream built for this one use is moved in, not copied.
  Binding(std::string_view n, TokenStream&& value) : name(n), tokens(std::move(value)) {}
};

class Template {
 public:
  explicit Template(std::string_view source);

  // The template with every `#name` replaced by its binding. A placeholder
  // without a binding is an internal error (a fault in the generator).
  TokenStream fill(std::initializer_list<Binding> bindings) const;

 private:
  TokenStream tokens_;
  std::optional<Error> lex_error_;
};

// `items` joined by single `,` tokens, without a trailing comma.
TokenStream join_with_commas(const std::vector<TokenStream>& items);

}  // namespace kestvec
