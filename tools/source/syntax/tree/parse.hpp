// The parser: token trees to the syntax tree of ast.hpp.
//
// Each function parses the whole of its input: leftover tokens are an error
// ("unexpected token" at the first of them). Failures are values carrying a
// span and a message; nesting deeper than `kMaxNestingDepth` is an error, not
// a stack overflow. The parser accepts every struct, enum and union that
// rustc accepts, with attributes on the item, generic parameters, fields and
// variants, and looks through none-delimited groups (the invisible groups
// that `macro_rules!` fragments arrive in).
#pragma once

#include <vector>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/token.hpp"
#include "source/syntax/tree/ast.hpp"

namespace kestvec {

// A struct, enum or union definition with its outer attributes. The tree
// views `tokens`: given by value, the item takes the stream and keeps it
// alive; given as a stream the caller keeps, the caller keeps it alive and
// unchanged for as long as the item is used.
Expected<DeriveInput> parse_derive_input(const TokenStream& tokens);
Expected<DeriveInput> parse_derive_input(TokenStream&& tokens);

// Exactly one identifier. Errors: "expected identifier" (nothing, or not an
// identifier), "expected identifier, found keyword `KW`" and "unexpected
// token" (something after the identifier).
Expected<Ident> parse_ident(const TokenStream& tokens);

// A comma-separated list of identifiers, possibly empty, with an optional
// trailing comma. Keywords are rejected as in `parse_ident`.
Expected<std::vector<Ident>> parse_ident_list(const TokenStream& tokens);

// One type. The tree views `tokens`, which must outlive it: a temporary
// stream is refused.
Expected<Type> parse_type(const TokenStream& tokens);
Expected<Type> parse_type(TokenStream&&) = delete;

// Outer attributes only (`#[...]` repeated), as they appear before an item.
// They view `tokens`, as `parse_type`'s result does.
Expected<std::vector<Attribute>> parse_outer_attributes(const TokenStream& tokens);
Expected<std::vector<Attribute>> parse_outer_attributes(TokenStream&&) = delete;

}  // namespace kestvec
