// `#[derive(VarULE)]` on the plain core: the `VarULE` implementation of a
// plain-bytes struct (plain/bytes.hpp) whose last field is dynamically
// sized. The sized fields before it are validated one by one with their
// `ULE` validators (plain/ule.hpp), the tail by the check its model
// carries (`PlainTail::check`) or else by its own `VarULE` validator, and
// a validated slice is viewed as the struct by giving it the tail's
// pointer metadata. The layout the validator reads is proven at compile
// time (`write_tail_proof`, plain/layout.hpp).
//
// The output is today's core's, tree for tree and span for span.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/support.hpp"
#include "syntax/writer.hpp"
#include "utils/bytes.hpp"

namespace kestvec::plain {

// Writes the output wire of `#[derive(VarULE)]` for the input wire `item`
// into `out`: the size constant `__IMPL_VarULE_FOR_<name>_ULE_SIZE` and
// the implementation, or a compile error when the item does not read or
// is not a plain-bytes struct. Never writes the item back.
void derive_varule(const std::uint8_t* item, std::size_t item_len, Bytes& out);

// The size constant and the implementation for `model`, which has a tail
// (`has_tail`): of an item the checks accepted, or of the companion an
// attribute macro declares from it. `where_clause` (a fill of any kind,
// its name ignored: a `where` and its predicates, or nothing, such as
// `write_where_for_all`) goes on the implementation and on a wide
// struct's run functions.
void write_varule_impl(const PlainBytes& model, const Fill& where_clause, Writer& w);

}  // namespace kestvec::plain
