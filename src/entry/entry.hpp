// The entry procedures: what one use of a macro does, and the registration
// table that names them.
//
// Every entry parses its input, calls the generator of its macro and returns
// the generated tokens unchanged, or a parse error rendered as
// `compile_error!` and nothing else. The bridge registers the macros in the
// order of `macros()` and names the one a use runs by the name the user
// writes, which `find_macro` looks up.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "syntax/tokens/token.hpp"
#include "syntax/tree/ast.hpp"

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

// The entry functions, one per macro: `#[derive(ULE)]`, `#[derive(VarULE)]`,
// `#[make_ule(Name)]`, `#[make_varule(Name)]`.
TokenStream ule_derive(const TokenStream& item);
TokenStream varule_derive(const TokenStream& item);
TokenStream make_ule_attribute(const TokenStream& attr, const TokenStream& item);
TokenStream make_varule_attribute(const TokenStream& attr, const TokenStream& item);

// A row of the registration table.
struct MacroEntry {
  MacroKind kind;
  // The name the user writes: the derived trait, or the attribute.
  std::string_view name;
  // The entry function; a derive ignores `attr`.
  TokenStream (*run)(const TokenStream& attr, const TokenStream& item);
};

// Every macro of the library, in the order the compiler registers them.
std::span<const MacroEntry> macros();

// The macro the user writes as `name` (`ULE`, `make_ule`), or null.
const MacroEntry* find_macro(std::string_view name);

// How messages about a failed expansion name the macro: `derive(ULE)`,
// `#[make_ule]`.
std::string display_name(const MacroEntry& entry);

// Runs the macro named `name`. `attr` is ignored by derives. An unknown name
// yields a compile error.
TokenStream run_macro(std::string_view name, const TokenStream& attr, const TokenStream& item);

}  // namespace kestvec
