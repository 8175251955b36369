// `#[derive(ULE)]` on the plain core: the `ULE` implementation of a
// plain-bytes struct (plain/bytes.hpp), with a validator that checks every
// value of a byte slice field by field, over the offset chain
// (plain/offsets.hpp), and the sized layout proof (plain/layout.hpp) in the
// chain's constant.
//
// The output is today's core's, tree for tree and span for span.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/support.hpp"
#include "syntax/writer.hpp"
#include "utils/bytes.hpp"
#include "utils/offsets.hpp"

namespace kestvec::plain {

// Writes the output wire of `#[derive(ULE)]` for the input wire `item`
// into `out`: the implementation, or a compile error when the item does
// not read or is not a plain-bytes struct. Never writes the item back.
void derive_ule(const std::uint8_t* item, std::size_t item_len, Bytes& out);

// The implementation for `model`, which has no tail: of an item the
// checks accepted, or of the companion an attribute macro declares from
// it. `where_clause` (a fill of any kind, its name ignored: a `where` and
// its predicates, or nothing, such as `write_where_for_all`) goes on the
// implementation and on a wide struct's run functions.
void write_ule_impl(const PlainBytes& model, const Fill& where_clause, Writer& w);

// The field-by-field validation of `model`'s sized fields, over their
// offset chain: `chain` is the chain to write (its declarations, then its
// per-field checks). The code expects a byte slice `__kestvec_bytes_one`
// in scope, and a function returning `Result<(), kestvec::ule::UleError>`
// whose `Self` is the validated type. Each field is read where the chain
// says it starts: the caller adds the proof that it lies there, or gives
// it in `proof` (`has_proof`) to stand in the chain's constant. A wide
// struct's runs of fields are checked by functions of their own, nested in
// the caller's, which name the validated type by the model's name and carry
// `where_clause`; a failed check returns its error from the caller's body
// by `?`.
struct UleValidators {
  const PlainBytes* model = nullptr;
  Fill where_clause = Fill::of_text("", "");
  // Points into this record: it must not move once made.
  OffsetChain chain;
};
void make_ule_validators(const PlainBytes& model, const Fill& where_clause, const Fill* proof,
                         UleValidators& out);

}  // namespace kestvec::plain
