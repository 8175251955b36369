#include "make_ule/make_ule.hpp"
#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "ule/derive.hpp"
#include "utils/bounds.hpp"
#include "utils/cfg.hpp"
#include "utils/fields.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec::make_ule {
namespace {

const Template kMakeUleStructTo =
    quote<"#cfg #setter <#field_ty as kestvec::ule::AsULE>::to_unaligned(self.#accessor)">();

const Template kMakeUleStructFrom = quote<
    "#cfg #setter <#field_ty as "
    "kestvec::ule::AsULE>::from_unaligned(__kestvec_unaligned.#accessor)">();

// `#setter <#field_ty as kestvec::ule::AsULE>::#method(#receiver.#accessor)`
// for each field: the initialisers of one direction of the conversion.
std::vector<TokenStream> conversions(const std::vector<FieldInfo>& fields,
                                     std::string_view direction) {
  const auto each = [&](const auto& conversion) {
    std::vector<TokenStream> items;
    items.reserve(fields.size());
    for (const FieldInfo& field : fields) {
      items.push_back(conversion.fill({{"cfg", cfg_attribute(field.cfg())},
                                       {"setter", field.setter()},
                                       {"field_ty", field.field->ty},
                                       {"accessor", field.accessor}}));
    }
    return items;
  };
  return direction == "to" ? each(kMakeUleStructTo) : each(kMakeUleStructFrom);
}

// A `#[cfg]` on a named field is carried onto every piece that names the
// field; on a tuple-struct field it is refused, since the positions of the
// fields after it would change with it.
std::optional<Error> check_field_cfg(const Field& field, const Fields& fields) {
  if (auto error = check_cfg_attr(field.attrs, "#[make_ule]"))
    return error;
  const Attribute* cfg = first_cfg(field.attrs);
  if (cfg != nullptr && fields.style == Fields::Style::kUnnamed) {
    return Error(cfg->first_span(), cfg->last_span(),
                 "#[make_ule] does not support #[cfg] on the fields of a tuple struct, since the "
                 "positions of the fields after it would change; give the struct named fields");
  }
  return std::nullopt;
}

}  // namespace

// Derive macros are named by path, so that a user's macro of the same
// name cannot stand in for them.
const Template kMakeUleStructCompanion = quote<R"(
  #[repr(#repr)]
  #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
  #[doc = #doc]
  #[allow(missing_docs)]
  #vis struct #ule_name #body
)">();

const Template kMakeUleStructAsUle = quote<R"(
  #[allow(deprecated)]
  impl kestvec::ule::AsULE for #name #bounds {
    type ULE = #ule_name;
    fn to_unaligned(self) -> Self::ULE {
      #ule_name #to_body
    }
    fn from_unaligned(__kestvec_unaligned: Self::ULE) -> Self {
      Self #from_body
    }
  }
)">();

// Companions order as the values they convert back to; `cmp_values` is
// `Ord::cmp` with a message, for a struct without `Ord`, that names
// `#[kestvec::skip_derive(Ord)]`.
const Template kMakeUleStructOrd = quote<R"(
  #[allow(deprecated)]
  impl ::core::cmp::PartialOrd for #ule_name #bounds {
    fn partial_cmp(&self, __kestvec_other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
      ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __kestvec_other))
    }
  }
  #[allow(deprecated)]
  impl ::core::cmp::Ord for #ule_name #bounds {
    fn cmp(&self, __kestvec_other: &Self) -> ::core::cmp::Ordering {
      let __kestvec_this = <#name as kestvec::ule::AsULE>::from_unaligned(*self);
      let __kestvec_other = <#name as kestvec::ule::AsULE>::from_unaligned(*__kestvec_other);
      kestvec::__kestvec_internal_reexport::cmp_values::<#name>(&__kestvec_this, &__kestvec_other)
    }
  }
)">();

// The hash of a companion is the hash of its bytes, in one write; equal
// companions have equal bytes.
const Template kMakeUleStructHash = quote<R"(
  #[allow(deprecated)]
  impl ::core::hash::Hash for #ule_name #bounds {
    fn hash<__KestvecH>(&self, __kestvec_state: &mut __KestvecH) where __KestvecH: ::core::hash::Hasher {
      <__KestvecH as ::core::hash::Hasher>::write(__kestvec_state, <#ule_name as kestvec::ule::ULE>::slice_as_bytes(&[*self]));
    }
  }
)">();

// A companion of no bytes would be a value that a `KestVec` stores as
// nothing at all, losing the count of values; `derive(ULE)` accepts such a
// struct (only the empty slice is valid), so the companion is refused here.
const Template kMakeUleStructHoldsBytes =
    quote<"const _: () = ::core::assert!(::core::mem::size_of::<#ule_name>() != 0, #message);">();

TokenStream make_ule_struct_impl(const Expansion& expansion) {
  const Ident& name = expansion.item.ident;
  const Ident& ule_name = expansion.ule_name;
  const Fields& fields = expansion.item.fields;
  const KestVecAttrs& attrs = expansion.options;
  if (fields.empty())
    return render_error(expansion.item_error("#[make_ule] must be applied to a non-empty struct"));
  for (const Field& field : fields.fields) {
    if (auto error = check_field_cfg(field, fields))
      return render_error(*error);
  }
  const std::vector<FieldInfo> infos = FieldInfo::make_list(fields.fields);

  // Each item naming the struct, in its bounds too, allows `deprecated`: a
  // deprecated struct builds warning-free.
  const TokenStream bounds = item_bounds(expansion.item);
  // The companion: each field as its byte form.
  const PlainBytesStruct companion = PlainBytesStruct::companion(ule_name, fields, infos);
  const TokenStream companion_tokens = kMakeUleStructCompanion.fill(
      {{"repr", companion.repr()},
       {"doc", make_string_literal("[`ULE`](kestvec::ule::ULE) type for [`" + name.text + "`]")},
       {"vis", expansion.item.vis},
       {"ule_name", ule_name},
       {"body", companion.body()}});

  TokenStream out = copy_check(name);
  extend(out, kMakeUleStructAsUle.fill(
                  {{"name", name},
                   {"bounds", bounds},
                   {"ule_name", ule_name},
                   {"to_body", wrap_field_inits(conversions(infos, "to"), fields)},
                   {"from_body", wrap_field_inits(conversions(infos, "from"), fields)}}));
  extend(out, companion_tokens);
  extend(out, ule::derive_impl(companion, bounds));
  extend(out, kMakeUleStructHoldsBytes.fill(
                  {{"ule_name", ule_name},
                   {"message",
                    make_string_literal("#[make_ule]: every field of `" + name.text +
                                        "` is zero-sized, so `" + ule_name.text +
                                        "` holds no bytes and a KestVec of it could not record how "
                                        "many values it holds; give `" +
                                        name.text + "` a field whose values hold data")}}));

  if (!attrs.skip_ord)
    extend(out,
           kMakeUleStructOrd.fill({{"name", name}, {"ule_name", ule_name}, {"bounds", bounds}}));

  if (attrs.hash)
    extend(out, kMakeUleStructHash.fill({{"ule_name", ule_name}, {"bounds", bounds}}));
  return out;
}

}  // namespace kestvec::make_ule
