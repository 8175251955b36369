// `#[derive(VarULE)]`: the `VarULE` implementation of a plain-bytes struct
// whose last field is dynamically sized. The sized fields before it are
// validated one by one with their `ULE` validators, the tail with its own
// `VarULE` validator (or a validator the caller passes), and a validated
// slice is viewed as the struct by giving it the tail's pointer metadata.
#pragma once

#include <optional>

#include "syntax/ast.hpp"

namespace kestvec::varule {

// The size constant `__IMPL_VarULE_FOR_<name>_ULE_SIZE` and the
// implementation, or a compile error when the struct cannot be such a type.
// Never re-emits the item.
//
// `last_field_validator`, when given, replaces the check of the tail: one or
// more statements that validate `__kestvec_last_field_bytes` (a `&[u8]`
// holding every byte after the sized fields) and return early with an `Err`
// of `kestvec::ule::UleError` on failure (`?` may be used). Besides that
// binding they may rely on `__kestvec_bytes_one` (the whole slice),
// `__kestvec_parts_depth` (the `kestvec::ule::Depth` to validate the tail's
// values at), the offset constants of the sized fields and `Self`. `where_clause` (a
// `where` and its predicates, or nothing) goes on the implementation.
TokenStream derive_impl(const DeriveInput& input,
                        std::optional<TokenStream> last_field_validator = std::nullopt,
                        const TokenStream& where_clause = {});

}  // namespace kestvec::varule
