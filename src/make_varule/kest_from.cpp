#include "make_varule/make_varule.hpp"
#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "utils/bounds.hpp"
#include "utils/cfg.hpp"

namespace kestvec::make_varule {
namespace {

// A sized field is copied out of the packed companion by value (its `ULE`
// form is `Copy`) and converted back, by the conversion of its byte form
// (utils/bounds.hpp).
const Template kKestFromSizedInit = quote<"#cfg #setter #from_unaligned(#other.#accessor)">();

// `From` is named by path: under `#![no_implicit_prelude]` the bare name
// does not resolve, and a user's trait of that name must not take its place.
const Template kFromImpl = quote<R"(
  #[allow(deprecated)]
  impl<#lt> ::core::convert::From<&#lt #ule_name> for #name<#lt> #bounds {
    fn from(__kestvec_other: &#lt #ule_name) -> Self {
      <Self as kestvec::__kestvec_internal_reexport::KestFrom<#lt, #ule_name>>::kest_from(
          __kestvec_other)
    }
  }
)">();

const Template kKestFromImpl = quote<R"(
  #[allow(deprecated)]
  impl<#lt> kestvec::__kestvec_internal_reexport::KestFrom<#lt, #ule_name> for #name<#lt> #bounds {
    fn kest_from(#other: &#lt #ule_name) -> Self {
      Self #field_inits
    }
  }
  #from_impl
)">();

}  // namespace

TokenStream make_kf_and_from_impl(const VarExpansion& var) {
  const UnsizedFields& unsized = var.unsized;
  const std::optional<Lifetime>& lt = var.lt;
  if (!unsized.has_kf())
    return {};
  if (!lt) {
    return render_error(
        var.expansion.item_error("Can only generate KestFrom impls for types with lifetimes"));
  }
  const Ident& name = var.name();
  const Ident& ule_name = var.ule_name();
  const TokenStream& bounds = var.bounds;

  const TokenStream lt_tokens = lt->to_tokens();
  // The companion reference `kest_from` takes, which every initialiser reads.
  const Ident other = make_ident("__kestvec_other");
  std::vector<TokenStream> inits;
  inits.reserve(var.sized.size() + unsized.fields().size());
  for (const FieldInfo& field : var.sized) {
    inits.push_back(kKestFromSizedInit.fill(
        {{"cfg", cfg_attribute(field.cfg())},
         {"setter", field.setter()},
         {"from_unaligned", byte_form_conversion(field.field->ty, lt, "from_unaligned")},
         {"other", other},
         {"accessor", field.accessor}}));
  }
  unsized.push_kf_setters(lt_tokens, other, inits);

  TokenStream from_impl;
  if (!var.expansion.options.skip_from)
    from_impl = kFromImpl.fill(
        {{"lt", lt_tokens}, {"ule_name", ule_name}, {"name", name}, {"bounds", bounds}});
  return kKestFromImpl.fill({{"lt", lt_tokens},
                             {"ule_name", ule_name},
                             {"name", name},
                             {"other", other},
                             {"field_inits", wrap_field_inits(inits, var.expansion.item.fields)},
                             {"from_impl", std::move(from_impl)},
                             {"bounds", bounds}});
}

}  // namespace kestvec::make_varule
