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

#include "syntax/ast.hpp"
#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace kestvec {

// A struct, enum or union definition with its outer attributes.
Expected<DeriveInput> parse_derive_input(const TokenStream& tokens);

// Exactly one identifier. Errors: "expected identifier" (nothing, or not an
// identifier), "expected identifier, found keyword `KW`" and "unexpected
// token" (something after the identifier).
Expected<Ident> parse_ident(const TokenStream& tokens);

// A comma-separated list of identifiers, possibly empty, with an optional
// trailing comma. Keywords are rejected as in `parse_ident`.
Expected<std::vector<Ident>> parse_ident_list(const TokenStream& tokens);

// One type.
Expected<Type> parse_type(const TokenStream& tokens);

// Outer attributes only (`#[...]` repeated), as they appear before an item.
Expected<std::vector<Attribute>> parse_outer_attributes(const TokenStream& tokens);

}  // namespace kestvec
