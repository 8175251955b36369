// The entry procedures: what one use of a macro does.
//
// Every entry parses its input, calls the generator of its macro and returns
// the generated tokens unchanged, or a parse error rendered as
// `compile_error!` and nothing else. The registration table `kMacros`, made
// from entry/macros.def, lists the macros in the order the bridge registers
// them; the bridge passes the row number across the C ABI.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "syntax/ast.hpp"
#include "syntax/token.hpp"

namespace kestvec {

enum class MacroKind : std::uint8_t { kDerive, kAttribute };

using DeriveGenerator = TokenStream (*)(const DeriveInput& input);
using AttributeGenerator = TokenStream (*)(Ident name, DeriveInput input);

// Parses `item` as a struct, enum or union and calls `generator` on it.
TokenStream derive_entry(const TokenStream& item, DeriveGenerator generator);

// Parses `item` first, then `attr` as exactly one identifier (the name of
// the type to generate), and calls `generator` with both.
TokenStream attribute_entry(const TokenStream& attr, const TokenStream& item,
                            AttributeGenerator generator);

// One entry function per row of the table (`ule_derive` for
// `#[derive(ULE)]`, ...).
#define KESTVEC_DERIVE(macro_name, entry, call) TokenStream entry(const TokenStream& item);
#define KESTVEC_ATTRIBUTE(macro_name, entry, call) \
  TokenStream entry(const TokenStream& attr, const TokenStream& item);
#include "entry/macros.def"

struct MacroEntry {
  MacroKind kind;
  // The name the user writes: the derived trait, or the attribute.
  std::string_view name;
  // How messages about a failed expansion name the macro.
  std::string_view display_name;
  // The entry function; a derive ignores `attr`.
  TokenStream (*run)(const TokenStream& attr, const TokenStream& item);
};

inline constexpr auto kMacros = std::to_array<MacroEntry>({
#define KESTVEC_DERIVE(macro_name, entry, call)                \
  {MacroKind::kDerive, #macro_name, "derive(" #macro_name ")", \
   [](const TokenStream&, const TokenStream& item) { return entry(item); }},
#define KESTVEC_ATTRIBUTE(macro_name, entry, call) \
  {MacroKind::kAttribute, #macro_name, "#[" #macro_name "]", &entry},
#include "entry/macros.def"
});

// Runs the macro in row `row` of `kMacros`. `attr` is ignored by derives. An
// unknown row yields a compile error.
TokenStream run_macro(std::uint32_t row, const TokenStream& attr, const TokenStream& item);

}  // namespace kestvec
