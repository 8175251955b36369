// The macros as the tools and the tests run them on token trees read from
// source text: each use goes through the core's C entry (entry/c_api.h),
// as the bridge sends it, so what they see is what rustc gets.
//
// The argument and the item are numbered with host span ids in pre-order,
// sent as wires, and the output wire decoded as the bridge reads it (its
// text lexed, its Handles records copies of the input's trees); every
// host span in the output then gets back the position in the source of the
// token it names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "source/syntax/tokens/token.hpp"

namespace kestvec {

enum class MacroKind : std::uint8_t { kDerive, kAttribute };

struct MacroEntry {
  MacroKind kind;
  // The name the user writes: the derived trait, or the attribute.
  std::string_view name;
  // One use; a derive ignores `attr`. A broken internal invariant of the
  // core throws `InternalError` with the core's message, which starts
  // "internal error: ".
  TokenStream (*run)(const TokenStream& attr, const TokenStream& item);
};

// Every macro of the core's table, in its order.
std::span<const MacroEntry> macros();

// The macro the user writes as `name`, or null.
const MacroEntry* find_macro(std::string_view name);

// `derive(ULE)`, `#[make_ule]`.
std::string display_name(const MacroEntry& entry);

// Runs the macro named `name`; an unknown name yields the core's compile
// error.
TokenStream run_macro(std::string_view name, const TokenStream& attr, const TokenStream& item);

// `run_macro("ULE", {}, item)`.
TokenStream ule_derive(const TokenStream& item);

}  // namespace kestvec
