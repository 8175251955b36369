// The offset chain of a plain-bytes struct (plain/bytes.hpp).
//
// For fields laid back to back with no padding, the chain declares one
// constant, `__KESTVEC_ENDS: [usize; n]`, the end offset of each field,
// which the runtime adds up from the sizes of the fields' laid-out types in
// one evaluation (`kestvec::ule::__ends`), and binds the ends to locals
// `__kestvec_end_i` (spanned at field `i`) for the code that reads or
// writes the fields. No field's offset is a constant of its own computed
// from the one before it: such a chain costs rustc a query per field and
// overflows its query depth for a wide struct. The constant's name is one
// no user constant has: a user's `ZERO` in `[u8; ZERO]` must keep meaning
// the user's.
//
// A field under `#[cfg(...)]` has size 0 where it does not exist, and the
// caller's statement for it stands in a block under the same `#[cfg]`.
//
// A wide struct's fields (more than `kRunFields`) come in runs of at most
// `kRunFields`: each run's sizes are an array constant of its own, joined
// by the runtime (`kestvec::ule::__join`), and each run's statements stand
// in a body of its own that the caller makes (`RunBody`), where a
// constant takes the run's ends from the struct's
// (`kestvec::ule::__ends_of_run`) and binds them to the same locals. A
// struct of at most `kRunFields` fields is one run, written out inline.
//
// Everything is written when asked, through the caller's functions: the
// chain is a description, cheap to make, and each write is linear in the
// fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/writer.hpp"
#include "utils/bytes.hpp"

namespace kestvec::plain {

// The most fields in one run of a wide struct.
inline constexpr std::size_t kRunFields = 64;

// Whether a struct of `count` fields is read in runs of fields.
inline bool in_runs(std::size_t count) {
  return count > kRunFields;
}

// An offset of the chain, as generated code names it: `0usize` (the start
// of the first field), or the local end of field `field`.
struct Offset {
  static constexpr std::uint32_t kZero = 0xFFFFFFFF;
  std::uint32_t field = kZero;
  // The span of the local: its field's.
  std::uint32_t span = kCallSite;
};
// `0usize` or `__kestvec_end_{field}`.
void write_offset(const Offset& offset, Writer& w);

// Writes the caller's statement for field `index` of the chain, which
// starts at `start` and ends at `end`.
using PerField = void (*)(Writer& w, const void* context, std::uint32_t index, Offset start,
                          Offset end);

// Writes the caller's body for one run of a wide struct's fields: a
// statement that runs `statements` (a fill, its name to be ignored), which
// bind the run's ends first and may return early as the caller's
// per-field statements do.
using RunBody = void (*)(Writer& w, const void* context, const Fill& statements);

struct OffsetChain {
  // The struct whose sized fields (`model->fields`) the chain covers.
  const PlainBytes* model = nullptr;
  PerField per_field = nullptr;
  const void* context = nullptr;
  // Used only when `in_runs(model->fields.size())`.
  RunBody run_body = nullptr;
  const void* run_context = nullptr;
  // What stands in the constant's initialiser after the ends are computed
  // into the local `__kestvec_ends: [usize; n]` (the sized layout proof,
  // `write_sized_proof`), its name ignored; `has_proof` false for none.
  Fill proof = Fill::of_text("", "");
  bool has_proof = false;
};

// The name of the ends' constant.
inline constexpr Str kEndsName = "__KESTVEC_ENDS";

// These take the chain (`const OffsetChain*`) as their context, so they
// are `Fill::Call`s as they are:
// the constant of the ends and their locals, to stand in a function body
// before any use of the offsets;
void write_chain_declarations(Writer& w, const void* chain);
// the per-field statements (and the runs' bodies), after the declarations;
void write_chain_per_field(Writer& w, const void* chain);
// the end of the last field, `0usize` for none: its local, or for a
// struct in runs the constant's last element;
void write_chain_end(Writer& w, const void* chain);
// the same as a constant expression, for a compile-time proof
// (`__KESTVEC_ENDS[n - 1]`, `0usize` for none).
void write_chain_const_end(Writer& w, const void* chain);

// The terms that add up to the total size of `model`'s sized fields laid
// out as their types, each written between `before` and `after` (`+ `
// and ``, or `` and ` +`): each field's size (0 where its `#[cfg]` removes
// it), or for a wide struct one term per run, a constant of its own, so
// that no one body holds a term per field.
void write_size_terms(const PlainBytes& model, Str before, Str after, Writer& w);

}  // namespace kestvec::plain
