// The offset chain of a plain-bytes struct.
//
// For fields laid back to back with no padding, the chain declares one
// constant, `__KESTVEC_ENDS: [usize; n]`, the end offset of each field,
// which the runtime adds up from the sizes of the fields' laid-out types in
// one evaluation (`kestvec::ule::__ends`), and binds the ends to locals
// `__kestvec_end_i` for the code that reads or writes the fields. No
// field's offset is a constant of its own computed from the one before it:
// such a chain costs rustc a query per field and overflows its query depth
// for a wide struct. The field types are written in the same block as the
// constant, so it has a name no user constant has: a user's `ZERO` in
// `[u8; ZERO]` must keep meaning the user's.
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
// chain and the expressions of the offsets where it starts and ends.
using PerFieldCode =
    FunctionRef<TokenStream(std::size_t index, const TokenStream& start, const TokenStream& end)>;

struct OffsetChain {
  // The constant of the ends and their locals, to stand in a function body
  // before any use of the offsets.
  TokenStream declarations;
  // The per-field statements, after the declarations.
  TokenStream per_field;
  // The local holding the end of the last field (`0` for no field).
  TokenStream end;
  // The same as a constant expression, for a compile-time proof.
  TokenStream const_end;
  // The constant of the ends, `[usize; n]`.
  Ident ends;
};

// A field's laid-out type is its `ty`: for the fields of a struct that are
// stored as their byte forms, the caller gives those forms
// (`byte_form_of`, utils/bounds.hpp). `proof`, if any, stands in the
// constant's initialiser, after the ends are computed into the local
// `__kestvec_ends: [usize; n]` (`LayoutProof::sized`).
OffsetChain generate_per_field_offsets(const std::vector<PlainField>& fields,
                                       PerFieldCode per_field, TokenStream proof = {});

}  // namespace kestvec
