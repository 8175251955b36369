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
//
// rustc's borrow checker costs a body its locals times its basic blocks,
// and a body with a check or a write per field has both in proportion to
// the fields. So a wide struct's fields (more than `kRunFields`) come in
// runs of at most `kRunFields`: each run's sizes are an array constant of
// its own, joined by the runtime (`kestvec::ule::__join`), and each run's
// statements stand in a body of its own that the caller makes
// (`RunBody`), where a constant takes the run's ends from the struct's
// (`kestvec::ule::__ends_of_run`) and binds them to the same locals. Every
// body then has a bounded size, and their number grows with the fields.
// A struct of at most `kRunFields` fields is one run, written out inline.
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

// The most fields in one run of a wide struct.
inline constexpr std::size_t kRunFields = 64;

// Whether a struct of `count` fields is read in runs of fields.
inline bool in_runs(std::size_t count) {
  return count > kRunFields;
}

// The caller's body for one run of a wide struct's fields: a statement that
// runs `statements`, which bind the run's ends first and may return early
// as the caller's per-field statements do.
using RunBody = FunctionRef<TokenStream(TokenStream statements)>;

struct OffsetChain {
  // The constant of the ends and their locals, to stand in a function body
  // before any use of the offsets.
  TokenStream declarations;
  // The per-field statements, after the declarations.
  TokenStream per_field;
  // The end of the last field (`0` for no field): its local, or the
  // constant's last element for a struct in runs.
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
// Terms that add up to the total size of `fields`, laid out as their
// `ty`: each field's size, or for a wide struct (`in_runs`) one term per
// run, a constant of its own, so that no one body holds a term per field.
std::vector<TokenStream> field_size_terms(const std::vector<PlainField>& fields);

// `run_body` makes the body of each run of a wide struct (`in_runs`).
OffsetChain generate_per_field_offsets(const std::vector<PlainField>& fields,
                                       PerFieldCode per_field, RunBody run_body,
                                       TokenStream proof = {});

}  // namespace kestvec
