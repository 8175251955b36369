// `#[cfg(...)]` on the fields and variants of an attribute macro's item.
//
// An attribute macro sees its item before the compiler removes the fields
// and variants whose `#[cfg]` is false, and re-emits them with their `#[cfg]`,
// which the compiler then applies. So every generated piece that names such
// a field or variant carries the same condition: a declaration, an
// initialiser, a pattern or a match arm gets `#[cfg(cond)]`; a statement of
// the offset chain is put in a block with `#[cfg(cond)]`, and the field's size
// constant gets two declarations, the size under `#[cfg(cond)]` and 0 under
// `#[cfg(not(cond))]`, so the offsets after it stay well-formed either way.
// The layout proofs beside the chain check the result in every
// configuration.
//
// What the generated code cannot follow is refused, with an error at the
// attribute: a `#[cfg]` on a tuple-struct field (the positions of the fields
// after it would change), on a variable-length field of `#[make_varule]`
// (the number of fields in the shared index would change), and a
// `#[cfg_attr]` that expands to a `#[cfg]`.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "syntax/tokens/error.hpp"
#include "syntax/tree/ast.hpp"

namespace kestvec {

// The condition under which a field or variant with these attributes
// exists: the predicate of its one `#[cfg(...)]`, `all(p, q)` for several;
// nullopt when it has none.
std::optional<TokenStream> cfg_condition(const std::vector<Attribute>& attrs);

// The first `#[cfg(...)]` among `attrs`, if any.
const Attribute* first_cfg(const std::vector<Attribute>& attrs);

// `#[cfg(#cond)]`, or nothing without a condition.
TokenStream cfg_attribute(const std::optional<TokenStream>& cond);

// `#[cfg(not(#cond))]`, or nothing without a condition.
TokenStream cfg_not_attribute(const std::optional<TokenStream>& cond);

// `tokens` to stand where a statement stands: as they are without a
// condition, else `#[cfg(#cond)] { #tokens }`.
TokenStream cfg_statement(const std::optional<TokenStream>& cond, TokenStream tokens);

// A `usize` constant expression worth `size` when the condition holds and 0
// otherwise; `size` itself without a condition.
TokenStream cfg_size(const std::optional<TokenStream>& cond, TokenStream size);

// The error for a `#[cfg_attr(...)]` among `attrs` whose attributes include
// `cfg` or `cfg_attr`, which the generated code cannot follow; `macro` names
// the macro (`#[make_ule]`).
std::optional<Error> check_cfg_attr(const std::vector<Attribute>& attrs, std::string_view macro);

}  // namespace kestvec
