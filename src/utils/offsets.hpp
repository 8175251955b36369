// The offset chain of a plain-bytes struct.
//
// For fields laid back to back with no padding, the chain declares, per
// field i, `__KESTVEC_SIZE_i` (the size of its laid-out type) and
// `__KESTVEC_OFFSET_i` (its end offset, the start of the next field),
// starting from `__KESTVEC_ZERO`, and lets the caller put its own statement
// for each field between the constants. The field types are written in the
// same block as the constants, so the constants have names no user constant
// has: a user's `ZERO` in `[u8; ZERO]` must keep meaning the user's.
//
// A field under `#[cfg(...)]` (carried over from the item of an attribute
// macro, see utils/cfg.hpp) has size 0 where it does not exist, and the
// caller's statement for it stands in a block under the same `#[cfg]`.
#pragma once

#include <cstddef>
#include <vector>

#include "syntax/tokens/function_ref.hpp"
#include "syntax/tokens/token.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec {

// The caller's statement for one field, given the field's position in the
// chain, the identifier of the offset where it starts and its size
// identifier.
using PerFieldCode =
    FunctionRef<TokenStream(std::size_t index, const Ident& prev_offset, const Ident& size)>;

struct OffsetChain {
  // Constants and per-field statements, to stand in a function body.
  TokenStream chain;
  // `__KESTVEC_OFFSET_{n-1}` for n fields, `__KESTVEC_ZERO` for none.
  Ident last_offset;
  // Per field, the constant of the offset where it starts.
  std::vector<Ident> starts;
};

// A field's laid-out type is its `ty`: for the fields of a struct that are
// stored as their byte forms, the caller gives those forms
// (`byte_form_of`, utils/bounds.hpp).
OffsetChain generate_per_field_offsets(const std::vector<PlainField>& fields,
                                       PerFieldCode per_field);

}  // namespace kestvec
