/*
 * Turns one use of a macro, named by a string, into its output tokens. `run_macro` looks the name
 * up in a constant table and calls the row's function, which goes through `derive_entry` or
 * `attribute_entry` to parse the input and pass the tree to that macro's generator. A parse
 * failure or an unknown name comes back as rendered error tokens, so callers get a token stream
 * either way.
 */
#include "entry/entry.hpp"

#include <array>

#include "make_ule/make_ule.hpp"
#include "make_varule/make_varule.hpp"
#include "syntax/quote/render.hpp"
#include "syntax/tokens/lex_chars.hpp"
#include "syntax/tree/parse.hpp"
#include "ule/derive.hpp"
#include "varule/derive.hpp"

namespace kestvec {

TokenStream derive_entry(const TokenStream& item, DeriveGenerator generator) {
  auto input = parse_derive_input(item);
  if (!input)
    return render_error(input.error());
  return generator(*input);
}

TokenStream attribute_entry(const TokenStream& attr, const TokenStream& item,
                            AttributeGenerator generator) {
  // When both streams are malformed, the item's error is the one reported, since `attr` is not
  // parsed until the item has succeeded.
  auto input = parse_derive_input(item);
  if (!input)
    return render_error(input.error());
  auto name = parse_ident(attr);
  if (!name)
    return render_error(name.error());
  return generator(std::move(name).value(), std::move(input).value());
}

TokenStream ule_derive(const TokenStream& item) {
  // The lambda must stay free of captures to convert to the plain function pointer
  // `DeriveGenerator`.
  return derive_entry(item, [](const DeriveInput& input) { return ule::derive_impl(input); });
}

TokenStream varule_derive(const TokenStream& item) {
  return derive_entry(item, [](const DeriveInput& input) { return varule::derive_impl(input); });
}

TokenStream make_ule_attribute(const TokenStream& attr, const TokenStream& item) {
  return attribute_entry(attr, item, &make_ule::make_ule_impl);
}

TokenStream make_varule_attribute(const TokenStream& attr, const TokenStream& item) {
  return attribute_entry(attr, item, &make_varule::make_varule_impl);
}

namespace {

// The size is written out: a row too many fails to compile, but a row too few leaves an entry with
// an empty name and a null `run`, which a lookup of the empty name would match.
constexpr std::array<MacroEntry, 4> kMacros = {{
    {MacroKind::kDerive, "ULE",
     [](const TokenStream&, const TokenStream& item) { return ule_derive(item); }},
    {MacroKind::kDerive, "VarULE",
     [](const TokenStream&, const TokenStream& item) { return varule_derive(item); }},
    {MacroKind::kAttribute, "make_ule", &make_ule_attribute},
    {MacroKind::kAttribute, "make_varule", &make_varule_attribute},
}};

}  // namespace

std::span<const MacroEntry> macros() {
  return kMacros;
}

const MacroEntry* find_macro(std::string_view name) {
  for (const MacroEntry& entry : kMacros) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

std::string display_name(const MacroEntry& entry) {
  const std::string name(entry.name);
  return entry.kind == MacroKind::kDerive ? "derive(" + name + ")" : "#[" + name + "]";
}

TokenStream run_macro(std::string_view name, const TokenStream& attr, const TokenStream& item) {
  if (const MacroEntry* entry = find_macro(name))
    return entry->run(attr, item);
  // The name came from outside the core: quoted only when it is text.
  const std::string quoted = lexing::is_utf8(name) ? " `" + std::string(name) + "`" : "";
  // For example, `Foo` gives "kestvec-derive has no macro `Foo`", while bytes that are not UTF-8
  // end the message at "macro".
  return render_error(Error(Span::call_site(), "kestvec-derive has no macro" + quoted));
}

}  // namespace kestvec
