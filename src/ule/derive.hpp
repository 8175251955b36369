// `#[derive(ULE)]`: the `ULE` implementation of a plain-bytes struct, with a
// validator that checks every value of a byte slice field by field.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "syntax/tokens/error.hpp"
#include "syntax/tree/ast.hpp"
#include "utils/fields.hpp"
#include "utils/offsets.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec::ule {

// The implementation, or a compile error when the struct cannot be a
// plain-bytes type. Never re-emits the item. `where_clause` (a `where` and
// its predicates, or nothing) goes on the implementation.
TokenStream derive_impl(const DeriveInput& input, const TokenStream& where_clause = {});
// The same for a model: of an item the checks have accepted, or of the
// companion an attribute macro declares from it. The model has no tail.
TokenStream derive_impl(const PlainBytesStruct& model, const TokenStream& where_clause = {});

// The checks both derives make before generating, in order, with their
// messages naming `macro` (`derive(ULE)`): a `#[repr(C, packed)]` or
// `#[repr(transparent)]` struct, without generics, with at least one field.
// The first failure, or nullopt.
std::optional<Error> check_plain_bytes_struct(const DeriveInput& input, std::string_view macro);

// Field-by-field validation over the offset chain. The code expects a byte
// slice `__kestvec_bytes_one` in scope, and a function returning
// `Result<(), kestvec::ule::UleError>` whose `Self` is the validated type.
// It reads each field where the chain says it starts: callers add the
// compile-time proof that the field lies there (`LayoutProof`, over the
// chain's ends), or give it here to stand in the chain's constant. A wide
// struct's runs of fields are checked by functions of their own, nested in
// the caller's, which name the validated type `name` and carry the impl's
// `where_clause`; a failed check returns its error from the caller's body
// by `?`.
OffsetChain generate_ule_validators(const std::vector<PlainField>& fields, const Ident& name,
                                    const TokenStream& where_clause, TokenStream proof = {});

}  // namespace kestvec::ule
