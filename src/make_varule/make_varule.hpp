// `#[make_varule(FooULE)]` on the plain core: the whole use of the macro,
// from the input wires of its argument and its item to the output wire.
//
// The output is today's core's, tree for tree and span for span: the item
// given back without its option attributes, then the companion `FooULE`
// (the sized fields as their byte forms, then all variable-length data as
// one tail, plain/unsized.hpp), declared once as compiled and once as
// documented when it has sized fields; the getters of a multi-field tail;
// the encoder (plain/encode.hpp); the conversions back to the item
// (plain/traits.hpp); the check of the fields' element sizes; the
// companion's `VarULE` implementation (plain/varule.hpp); and the trait
// implementations the options ask for (plain/traits.hpp). A failure of
// the checks is the whole output; only the missing-lifetime failure of the
// conversions stands in their place inside an otherwise complete output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/support.hpp"

namespace kestvec::plain {

// Writes the output wire of `#[make_varule]` for the input wires `attr`
// (the companion's name) and `item` into `out`.
void make_varule(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                 std::size_t item_len, Bytes& out);

}  // namespace kestvec::plain
