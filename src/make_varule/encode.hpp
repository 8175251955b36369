// The encoder of a `#[make_varule]` struct: `EncodeAsVarULE<Companion>` for
// the user's struct and for references to it, writing a value as the bytes
// of its companion (the sized fields' `ULE` forms back to back, then the
// unsized part).
#pragma once

#include <optional>
#include <vector>

#include "make_varule/unsized_fields.hpp"
#include "syntax/token.hpp"
#include "utils/fields.hpp"

namespace kestvec::make_varule {

// `sized` are the user's struct's sized fields in declaration order,
// `unsized` its unsized fields; `name` is the user's struct and `ule_name`
// its companion; `lt_generics` is `<'lt>` when the struct has a lifetime.
//
// The sized fields are written at the offsets of the chain over their byte
// forms. Beside each write stands a compile-time proof that the companion
// holds that field, with that byte form, at that offset, so the encoder
// cannot write a layout other than the companion's.
TokenStream make_encode_impl(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized,
                             const Ident& name, const Ident& ule_name,
                             const std::optional<TokenStream>& lt_generics,
                             const TokenStream& bounds = {});

}  // namespace kestvec::make_varule
