#include "utils/bounds.hpp"

#include "syntax/quote/quote.hpp"

namespace kestvec {
namespace {

const Template kForAllBound = quote<"for<'__kestvec> #ty: #trait_path">();

const Template kBound = quote<"#ty: #trait_path">();

const Template kAsUleTrait = quote<"kestvec::ule::AsULE">();

const Template kFieldForm = quote<
    "<#ty as kestvec::__kestvec_internal_reexport::FieldForm<{ "
    "kestvec::__kestvec_internal_reexport::has_byte_form::<#ty>() }>>::ULE">();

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

}  // namespace

TokenStream byte_form_of(const Type& ty) {
  return spanned_at(kFieldForm.fill({{"ty", ty}}), ty.first_span());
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
  TokenStream out{TokenTree(make_ident("where"))};
  extend(out, join(fill_each(kForAllBound, bounds), ','));
  return out;
}

TokenStream check_bounds(const std::vector<TypeBound>& bounds) {
  if (bounds.empty())
    return {};
  return kBoundsCheck.fill({{"bounds", fill_each(kBound, bounds), ','}});
}

}  // namespace kestvec
