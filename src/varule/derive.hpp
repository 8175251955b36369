// `#[derive(VarULE)]`: the `VarULE` implementation of a plain-bytes struct
// whose last field is dynamically sized. The sized fields before it are
// validated one by one with their `ULE` validators, the tail with its own
// `VarULE` validator (or a validator the caller passes), and a validated
// slice is viewed as the struct by giving it the tail's pointer metadata.
#pragma once

#include <functional>

#include "syntax/ast.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec::varule {

// The names the validator binds for the check of the tail.
struct TailBindings {
  // A `&[u8]` holding every byte after the sized fields.
  Ident bytes;
  // The `kestvec::ule::Depth` to validate the tail's values at, one level
  // below the struct's.
  Ident depth;
};

// A check of the tail, in place of the tail's own `VarULE` validator: one
// or more statements that validate `bytes` and return early with an `Err`
// of `kestvec::ule::UleError` on failure (`?` may be used).
using TailValidator = std::function<TokenStream(const TailBindings&)>;

// The size constant `__IMPL_VarULE_FOR_<name>_ULE_SIZE` and the
// implementation, or a compile error when the struct cannot be such a type.
// Never re-emits the item. `tail_validator`, when given, checks the tail;
// `where_clause` (a `where` and its predicates, or nothing) goes on the
// implementation.
TokenStream derive_impl(const DeriveInput& input, const TailValidator& tail_validator = {},
                        const TokenStream& where_clause = {});
// The same for a struct the checks need not see: a companion declared by an
// attribute macro, modelled from its declaration. The model has a tail.
TokenStream derive_impl(const PlainBytesStruct& model, const TailValidator& tail_validator = {},
                        const TokenStream& where_clause = {});

}  // namespace kestvec::varule
