// The registration table: the four macros by the names users write, and
// what one use of each does, from its input wires to its output wire.
//
// The bridge registers the macros in the table's order and names the one a
// use runs by the name the user writes. A use's output is its expansion, or
// a `compile_error!` for a user's mistake (input that does not decode
// included). The core keeps no state between uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/support.hpp"

namespace kestvec::plain {

enum class MacroKind : std::uint8_t { kDerive, kAttribute };

// One use: the wires of the attribute's argument (empty for a derive) and
// of the item, and the output wire written into `out`.
using ExpandFn = void (*)(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                          std::size_t item_len, Bytes& out);

struct MacroEntry {
  MacroKind kind;
  // The name the user writes: the derived trait, or the attribute.
  Str name;
  ExpandFn run;
};

// Every macro, in the order the compiler registers them: `ULE`, `VarULE`,
// `make_ule`, `make_varule`.
const MacroEntry* macros(std::size_t& count);

// The macro the user writes as `name`, or null.
const MacroEntry* find_macro(Str name);

// How messages about a failed use name the macro: `derive(ULE)`,
// `#[make_ule]`; for a name that is no macro of ours, `kestvec-derive
// macro `name``, or `kestvec-derive` for none.
void display_name(Str name, Bytes& out);

// Runs the macro named `name` on the wires `attr` and `item`; a name that
// is no macro of ours is a compile error.
void run_macro(Str name, const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
               std::size_t item_len, Bytes& out);

}  // namespace kestvec::plain
