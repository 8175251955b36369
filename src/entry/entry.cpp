/*
 * Takes a macro's row number to its generated tokens. `run_macro` picks the row, whose function
 * leads to an entry stamped out below, and that entry hands its generator to one of two shared
 * procedures. Parse failures become ordinary output tokens, so callers see no separate error path.
 */
#include "entry/entry.hpp"

#include "make_ule/make_ule.hpp"
#include "make_varule/make_varule.hpp"
#include "syntax/parse.hpp"
#include "syntax/render.hpp"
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
  // If both inputs are malformed, the item's error is the one reported.
  auto input = parse_derive_input(item);
  if (!input)
    return render_error(input.error());
  auto name = parse_ident(attr);
  if (!name)
    return render_error(name.error());
  return generator(std::move(name).value(), std::move(input).value());
}

// The entry functions of the table, each running the procedure of its kind
// with the row's generator call.
#define KESTVEC_DERIVE(macro_name, entry, call)                               \
  TokenStream entry(const TokenStream& item) {                                \
    return derive_entry(item, [](const DeriveInput& input) { return call; }); \
  }
// The lambda must capture nothing to convert to a function pointer, so `call` cannot name `attr`
// or `item`; it owns `name` and `input` and may move from them.
#define KESTVEC_ATTRIBUTE(macro_name, entry, call)                                          \
  TokenStream entry(const TokenStream& attr, const TokenStream& item) {                     \
    return attribute_entry(attr, item, [](Ident name, DeriveInput input) { return call; }); \
  }
#include "entry/macros.def"

TokenStream run_macro(std::uint32_t row, const TokenStream& attr, const TokenStream& item) {
  // Indexing below is unchecked, so `row` must be tested first.
  if (row >= kMacros.size())
    return render_error(Error(Span::call_site(), "unknown macro " + std::to_string(row)));
  return kMacros[row].run(attr, item);
}

}  // namespace kestvec
