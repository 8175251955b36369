// `#[make_ule(FooULE)]` on the plain core: the whole use of the macro,
// from the input wires of its argument and its item to the output wire.
//
// The output is today's core's, tree for tree and span for span: the item
// given back without its option attributes, then the companion `FooULE`
// and its items: for a struct of fixed-size fields, those of
// plain/make_ule_struct.hpp; for a field-less `#[repr(u8)]` enum, its
// one-byte companion, the companion's `ULE` implementation (one match over
// the declared discriminants), the `AsULE` conversion (with the
// compile-time proofs that each accepted byte is the one the compiler
// stores for its variant, and that the variants seen are all the enum
// has) and `new_from_u8`; for both, as the options ask, `Debug` and the
// `KestMapKV` glue. A failure of the driver's checks is the whole output;
// one of the struct's or the enum's checks stands after the item in place
// of everything else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/support.hpp"

namespace kestvec::plain {

// Writes the output wire of `#[make_ule]` for the input wires `attr` (the
// companion's name) and `item` into `out`.
void make_ule(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
              std::size_t item_len, Bytes& out);

}  // namespace kestvec::plain
