#include "entry/entry.hpp"

#include "syntax/parse.hpp"
#include "syntax/render.hpp"
#include "ule/derive.hpp"

namespace kestvec {

TokenStream derive_entry(const TokenStream& item, DeriveGenerator generator) {
  auto input = parse_derive_input(item);
  if (!input)
    return render_error(input.error());
  return generator(*input);
}

TokenStream attribute_entry(const TokenStream& attr, const TokenStream& item,
                            AttributeGenerator generator) {
  auto input = parse_derive_input(item);
  if (!input)
    return render_error(input.error());
  auto name = parse_ident(attr);
  if (!name)
    return render_error(name.error());
  return generator(std::move(name).value(), std::move(input).value());
}

TokenStream ule_derive(const TokenStream& item) {
  return derive_entry(item, ule::derive_impl);
}

TokenStream run_macro(std::uint32_t row, const TokenStream& attr, const TokenStream& item) {
  (void)attr;
  switch (row) {
    case 0:
      return ule_derive(item);
    default:
      return render_error(Error(Span::call_site(), "unknown macro " + std::to_string(row)));
  }
}

}  // namespace kestvec
