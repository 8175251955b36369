// The entry procedures: what one use of a macro does.
//
// Each entry parses its input, calls the generator of its macro and returns
// the generated tokens, or a parse error rendered as `compile_error!`. The
// registration table (`kMacros`) lists the macros in the order the bridge
// registers them; the bridge passes the row number across the C ABI.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "syntax/token.hpp"

namespace kestvec {

enum class MacroKind : std::uint32_t { kDerive, kAttribute };

struct MacroEntry {
  MacroKind kind;
  // The name the user writes: the derived trait, or the attribute.
  std::string_view name;
  // How messages about a failed expansion name the macro.
  std::string_view display_name;
};

inline constexpr std::array<MacroEntry, 1> kMacros = {{
    {MacroKind::kDerive, "ULE", "derive(ULE)"},
}};

// `#[derive(ULE)]`.
TokenStream ule_derive(const TokenStream& item);

// Runs the macro in row `row` of `kMacros`. `attr` is ignored by derives.
// An unknown row yields a compile error.
TokenStream run_macro(std::uint32_t row, const TokenStream& attr, const TokenStream& item);

}  // namespace kestvec
