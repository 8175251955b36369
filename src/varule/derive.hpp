// `#[derive(VarULE)]`: the `VarULE` implementation of a plain-bytes struct
// whose last field is dynamically sized. The sized fields before it are
// validated one by one with their `ULE` validators, the tail by the check
// its model carries (`PlainTail::check`) or else by its own `VarULE`
// validator, and a validated slice is viewed as the struct by giving it
// the tail's pointer metadata.
#pragma once

#include "syntax/tree/ast.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec::varule {

// The size constant `__IMPL_VarULE_FOR_<name>_ULE_SIZE` and the
// implementation, or a compile error when the struct cannot be such a type.
// Never re-emits the item. `where_clause` (a `where` and its predicates, or
// nothing) goes on the implementation.
TokenStream derive_impl(const DeriveInput& input, const TokenStream& where_clause = {});
// The same for a model: of an item the checks have accepted, or of the
// companion an attribute macro declares from it. The model has a tail (an
// internal error otherwise).
TokenStream derive_impl(const PlainBytesStruct& model, const TokenStream& where_clause = {});

}  // namespace kestvec::varule
