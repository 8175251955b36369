#include "utils/bounds.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "syntax/quote/quote.hpp"
#include "syntax/tokens/printer.hpp"

namespace kestvec {
namespace {

const Template kForAllBound = quote<"for<'__kestvec> #ty: #trait_path">();

const Template kBound = quote<"#ty: #trait_path">();

const Template kAsUleTrait = quote<"kestvec::ule::AsULE">();

// `#form_ty` is the type the form is of, `#checked_ty` the same type as the
// check names it.
const Template kFieldForm = quote<
    "<#form_ty as kestvec::__kestvec_internal_reexport::FieldForm<{ "
    "kestvec::__kestvec_internal_reexport::has_byte_form::<#checked_ty>() }>>::#item">();

const Template kDocumentedForm = quote<"<#ty as kestvec::ule::AsULE>::ULE">();

const Template kBoundsCheck = quote<R"(
  const _: () = {
    fn __kestvec_fields_have_byte_forms() where #bounds {}
  };
)">();

std::vector<TokenStream> fill_each(const auto& shape, const std::vector<TypeBound>& bounds) {
  std::vector<TokenStream> out;
  out.reserve(bounds.size());
  for (const TypeBound& bound : bounds) {
    out.push_back(
        spanned_at(shape.fill({{"ty", bound.ty}, {"trait_path", bound.trait_path}}), bound.span));
  }
  return out;
}

// `tokens` with every use of the lifetime `lt` written `'#replacement`
// instead, inside groups too; each keeps its span.
TokenStream with_lifetime_as(TokenStream tokens, const Lifetime& lt, std::string_view replacement) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (Group* group = tokens[i].group()) {
      group->stream = with_lifetime_as(std::move(group->stream), lt, replacement);
      continue;
    }
    if (!tokens[i].is_punct('\'') || i + 1 == tokens.size())
      continue;
    const Ident* ident = tokens[i + 1].ident();
    if (ident != nullptr && ident->text == lt.ident.text)
      tokens[i + 1] = make_ident(replacement, ident->span);
  }
  return tokens;
}

// `ty` with the struct's lifetime `lt`, if any, written `'#replacement`:
// `'static` where no lifetime is in scope, `'_` (any lifetime) in the check
// of a byte form, which a constant in a body makes whatever the context.
TokenStream lifetime_as(const Type& ty, const std::optional<Lifetime>& lt,
                        std::string_view replacement) {
  return lt ? with_lifetime_as(ty.tokens, *lt, replacement) : TokenStream(ty.tokens);
}

}  // namespace

TokenStream byte_form_of(const Type& ty, const std::optional<Lifetime>& lt) {
  return spanned_at(kFieldForm.fill({{"form_ty", lifetime_as(ty, lt, "static")},
                                     {"checked_ty", lifetime_as(ty, lt, "_")},
                                     {"item", make_ident("ULE")}}),
                    ty.first_span());
}

TokenStream documented_byte_form_of(const Type& ty, const std::optional<Lifetime>& lt) {
  return spanned_at(kDocumentedForm.fill({{"ty", lifetime_as(ty, lt, "static")}}), ty.first_span());
}

TokenStream byte_form_conversion(const Type& ty, const std::optional<Lifetime>& lt,
                                 std::string_view method) {
  return spanned_at(kFieldForm.fill({{"form_ty", ty},
                                     {"checked_ty", lifetime_as(ty, lt, "_")},
                                     {"item", make_ident(method)}}),
                    ty.first_span());
}

std::vector<TypeBound> byte_form_bounds(const std::vector<FieldInfo>& fields) {
  std::vector<TypeBound> bounds;
  for (const FieldInfo& field : fields) {
    if (field.cfg())
      continue;
    bounds.push_back({field.field->ty.tokens, kAsUleTrait.fill({}), field.field->ty.first_span()});
  }
  return bounds;
}

TokenStream where_for_all(const std::vector<TypeBound>& bounds) {
  if (bounds.empty())
    return {};
  // Two fields of one type need its bound once; the documentation shows
  // the where clause as it is written. The first of each text is kept, in
  // the fields' order; sorting the texts keeps this linear-logarithmic in
  // the number of fields.
  std::vector<std::string> texts;
  texts.reserve(bounds.size());
  for (const TypeBound& bound : bounds)
    texts.push_back(to_string(bound.ty) + ":" + to_string(bound.trait_path));
  std::vector<std::size_t> order(bounds.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
  std::vector<bool> repeated(bounds.size(), false);
  for (std::size_t i = 1; i < order.size(); ++i)
    repeated[order[i]] = texts[order[i]] == texts[order[i - 1]];
  std::vector<TypeBound> distinct;
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    if (!repeated[i])
      distinct.push_back(bounds[i]);
  }
  TokenStream out{TokenTree(make_ident("where"))};
  extend(out, join(fill_each(kForAllBound, distinct), ','));
  return out;
}

TokenStream check_bounds(const std::vector<TypeBound>& bounds) {
  if (bounds.empty())
    return {};
  return kBoundsCheck.fill({{"bounds", fill_each(kBound, bounds), ','}});
}

}  // namespace kestvec
